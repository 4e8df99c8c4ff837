#pragma once

#include <QObject>
#include <QStringList>

// Which section of the main window is shown. Exactly one section is current; "Новое" at start.
class TMainNavigation : public QObject {
    Q_OBJECT
public:
    enum TSection { sNews = 0, sMyArtists = 1, sRadio = 2, sPopular = 3 };

    using QObject::QObject;

    static QStringList SectionCaptions() { return {"Новое", "Мои артисты", "Радио", "Популярное"}; }

    int Section() const { return FSection; }
    // Out-of-range indexes are ignored.
    void SetSection(int section);

signals:
    void SectionChanged(int section);

private:
    int FSection = sNews;
};
