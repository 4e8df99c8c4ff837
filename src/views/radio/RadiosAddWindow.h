/*
 * Declares a catalogue row widget and the add-radio window. The window creates its widgets in its
 * Create* builders and keeps pointers to them, exposing them read-only for tests. It also
 * remembers which genre and stations state its rows were last built for, and whether a refresh is
 * in progress.
 */
#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class TRadio;
class TRadiosAdd;

// One row of the catalogue: the station's name with its play and add buttons (40 pixels high).
class TRadioStationItem : public QWidget {
    Q_OBJECT
public:
    TRadioStationItem(const QString &name, const QString &stream, QWidget *parent);
    // Public, set once by the constructor; only the stream is used, as the name's tooltip.
    QString FStationName;
    QString FStream;
    // Public so the window can wire each row's clicks to the model with that row's index.
    QPushButton *PlayButton;
    QPushButton *AddButton;
};

// "Добавить радио": the typed artist or stream, the catalogue by genre and the station form. It shows
// the add-radio logic's state and forwards clicks and edits to it.
class TfRadiosAdd : public QWidget {
    Q_OBJECT
public:
    explicit TfRadiosAdd(TRadio *radio, QWidget *parent = nullptr);
    ~TfRadiosAdd() override;

    TRadiosAdd *Model() const { return FModel; }
    // For tests and screenshots.
    QLineEdit *UrlEdit() const { return FUrl; }
    QPushButton *AddButton() const { return FAdd; }
    QPushButton *UserUrlSwitch() const { return FUserUrlSwitch; }
    QPushButton *CatalogueSwitch() const { return FCatalogueSwitch; }
    QListWidget *GenreList() const { return FGenres; }
    QLabel *GenresText() const { return FGenresText; }
    QLabel *StationsText() const { return FStationsText; }
    // The current station rows, in model order after a rebuild.
    QList<TRadioStationItem *> Rows() const;
    QPushButton *NewStationButton() const { return FNewStation; }
    QLineEdit *StreamEdit() const { return FStream; }
    QPushButton *CheckButton() const { return FCheck; }
    QPushButton *SubmitButton() const { return FSubmit; }
    QLabel *BitrateLabel() const { return FBitrate; }
    QLineEdit *NameEdit() const { return FName; }
    QComboBox *GenreChoice() const { return FGenreChoice; }
    QStringList Messages() const { return FMessages; }
    void TriggerPreview();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *CreateUserUrlPage();
    QWidget *CreateCataloguePage();
    QWidget *CreateStationForm();
    void Refresh();
    void RebuildRows();
    void LayoutRows();

    // Child of the window, so it lives exactly as long as the window.
    TRadiosAdd *FModel;
    QPushButton *FUserUrlSwitch;
    QPushButton *FCatalogueSwitch;
    QStackedWidget *FPages;
    QProgressBar *FBusy;
    QLineEdit *FUrl;
    QAction *FPreview;
    QPushButton *FAdd;
    QStackedWidget *FCatalogue;
    QListWidget *FGenres;
    QLabel *FGenresText;
    QScrollArea *FStationsArea;
    QWidget *FStationsList;
    QLabel *FStationsText;
    QPushButton *FNewStation;
    QLineEdit *FStream;
    QAction *FClear;
    QPushButton *FCheck;
    QLabel *FBitrate;
    QWidget *FDetails;
    QComboBox *FGenreChoice;
    QLineEdit *FName;
    QPlainTextEdit *FDescription;
    QLineEdit *FSite;
    QPushButton *FSubmit;
    // Every message the model emitted, in order.
    QStringList FMessages;
    // Genre and stations state the rows were last built for; they are compared in Refresh to
    // decide on a rebuild.
    int FShownGenre = -2;
    int FShownState = -1;
    // True only while Refresh runs, to keep widget signals from going back to the model.
    bool FRefreshing = false;
};
