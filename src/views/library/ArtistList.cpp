/*
 * Holds the artist tiles in list order, each with an id, an MBID, a name, a first-letter group and
 * a downloading flag. Fill reloads the list from the database, the other methods add, sort or
 * change entries, and each change emits Changed. The index lookups return -1 when nothing matches.
 */
#include "views/library/ArtistList.h"

#include "storage/DB.h"

#include <algorithm>

void TArtistList::Add(int id, const QString &mbid, bool downloading, const QString &name)
{
    TArtistTile tile;
    tile.Id = id;
    tile.MBID = mbid;
    tile.Name = name;
    // The group is the name's first character in upper case, or a null QChar for an empty name.
    tile.Group = name.isEmpty() ? QChar() : name.at(0).toUpper();
    tile.Downloading = downloading;
    FItems.append(tile);
    emit Changed();
}

void TArtistList::Sort()
{
    // The sort compares lower-cased names, and stable_sort keeps equal names in their previous
    // order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const TArtistTile &a, const TArtistTile &b) { return a.Name.toLower() < b.Name.toLower(); });
    emit Changed();
}

void TArtistList::Delete(int index)
{
    if (index < 0 || index >= FItems.size())
        return;
    FItems.removeAt(index);
    emit Changed();
}

int TArtistList::IndexOfId(int id) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].Id == id)
            return i;
    return -1;
}

int TArtistList::IndexOfMBID(const QString &mbid) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (!mbid.isEmpty() && FItems[i].MBID == mbid)
            return i;
    return -1;
}

void TArtistList::SetDownloading(int index, bool downloading, const QString &mbid)
{
    if (index < 0 || index >= FItems.size())
        return;
    FItems[index].Downloading = downloading;
    // An empty mbid leaves the stored MBID unchanged.
    if (!mbid.isEmpty())
        FItems[index].MBID = mbid;
    emit Changed();
}

void TArtistList::SetArrived(int index, int id)
{
    if (index < 0 || index >= FItems.size())
        return;
    // The arrived artist takes its id, and downloading ends.
    FItems[index].Id = id;
    FItems[index].Downloading = false;
    emit Changed();
}

void TArtistList::Fill(TDB &db)
{
    TSqlQuery artists = db.Query("ArtistSelect");
    artists.Exec();
    FItems.clear();
    const TSqlRows &rows = artists.Rows();
    for (int i = 0; i < rows.Count(); ++i) {
        TArtistTile tile;
        tile.Id = rows.Value(i, QStringLiteral("id")).toInt();
        tile.MBID = rows.Value(i, QStringLiteral("mbid")).toString();
        tile.Name = rows.Value(i, QStringLiteral("name")).toString();
        tile.Group = tile.Name.isEmpty() ? QChar() : tile.Name.at(0).toUpper();
        // Only a download value of exactly 1 counts as downloading.
        tile.Downloading = rows.Value(i, QStringLiteral("download")).toInt() == 1;
        FItems.append(tile);
    }
    emit Changed();
}
