#pragma once

#include <QChar>
#include <QList>
#include <QObject>
#include <QString>

class TDB;

// One artist of the "Мои артисты" list.
struct TArtistTile {
    int Id = 0;
    QString MBID;
    QString Name;
    QChar Group; // the name's first letter, upper case
    bool Downloading = false; // the discography is still queued
};

// The artist list of the main window in display order, apart from how the tiles are drawn.
class TArtistList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<TArtistTile> &Items() const { return FItems; }

    // MyArtistsAdd: appends a tile.
    void Add(int id, const QString &mbid, bool downloading, const QString &name);
    // MyArtistsSort: by name compared after lower-casing.
    void Sort();
    // MyArtistsDel.
    void Delete(int index);
    int IndexOfId(int id) const;
    int IndexOfMBID(const QString &mbid) const;
    void SetDownloading(int index, bool downloading, const QString &mbid);
    void SetArrived(int index, int id);
    // Replaces the list with every artist of the library (ArtistSelect); raises on a database error.
    void Fill(TDB &db);

signals:
    void Changed();

private:
    QList<TArtistTile> FItems;
};
