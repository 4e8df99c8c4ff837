#pragma once

#include <QObject>
#include <QStringList>

// Which section of the main window is shown and what the navigation bar offers with it. Exactly one
// section is current, "Новое" at start. While an artist card is open the section switch and the
// section's icon give way to the home icon and the card's own items.
class TMainNavigation : public QObject {
    Q_OBJECT
public:
    enum TSection { sNews = 0, sMyArtists = 1, sRadio = 2, sPopular = 3 };

    using QObject::QObject;

    static QStringList SectionCaptions() { return {"Новое", "Мои артисты", "Радио", "Популярное"}; }

    int Section() const { return FSection; }
    // Out-of-range indexes are ignored.
    void SetSection(int section);
    bool CardOpen() const { return FCardOpen; }
    void SetCardOpen(bool open);

    bool SectionSwitchShown() const { return !FCardOpen; }
    bool HomeShown() const { return FCardOpen; }
    // "Источники" belongs to "Мои артисты", "Добавить радио" to "Радио".
    bool SourcesIconShown() const { return !FCardOpen && FSection == sMyArtists; }
    bool AddRadioIconShown() const { return !FCardOpen && FSection == sRadio; }

signals:
    void SectionChanged(int section);
    // The section or the card state changed: the bar shows itself again.
    void Changed();

private:
    int FSection = sNews;
    bool FCardOpen = false;
};
