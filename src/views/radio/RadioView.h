#pragma once

#include <QHash>
#include "radio/Radio.h"
#include "views/radio/RadiosAddWindow.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class TRadioTileWidget;

// "Радио": the artist radios and the stations in two blocks of tiles side by side, scrolled
// sideways. It shows the radio logic's tiles and forwards clicks; "Добавить радио" opens the add
// window (one at a time) and "Создать радио" of a track lands here.
class TRadioView : public QWidget {
    Q_OBJECT
public:
    explicit TRadioView(TRadio *radio, QWidget *parent = nullptr);
    ~TRadioView() override;

    TRadio *Radio() const { return FRadio; }
    void ShowAddRadio();
    TfRadiosAdd *AddWindow() const { return FAddWindow; }
    // "Создать радио": the artist is validated, then the user is asked "Создать радио <name>?".
    void CreateRadioFor(const QString &artist);

    // For tests and screenshots.
    QLabel *ArtistsTitle() const { return FArtistsTitle; }
    QLabel *StreamsTitle() const { return FStreamsTitle; }
    QLabel *EmptyLabel() const { return FEmpty; }
    TRadioTileWidget *TileOf(TRadioTile *item) const { return FTiles.value(item); }
    QScrollArea *Area() const { return FArea; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Rebuild();
    void Relayout();

    QPointer<TRadio> FRadio;
    QScrollArea *FArea;
    QWidget *FContent;
    QLabel *FArtistsTitle;
    QLabel *FStreamsTitle;
    QLabel *FEmpty;
    QHash<TRadioTile *, TRadioTileWidget *> FTiles;
    QPointer<TfRadiosAdd> FAddWindow;
};
