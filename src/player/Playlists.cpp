/*
 * Keeps the playlists menu in memory and edits playlists and their rows in the database. Load
 * rebuilds the lines from the database, and Create, Rename and Delete each call it after writing,
 * so Lines and Find match the stored playlists; a TPlaylistLine pointer from Find is invalid after
 * any of them. Rows turns one playlist's ordered rows into new track items, and MoveRow rewrites
 * the place of every row at once. Clear, DeleteRow and MoveRow change only rows and leave the
 * lines as they are.
 */
#include "player/Playlists.h"

#include "player/TrackItem.h"
#include "storage/DB.h"
#include "support/Errors.h"
#include "support/Log.h"

namespace {

// Rows without a place of their own (just added) follow the placed ones in the order they came.
const char *const OrderedRowsSql = "SELECT * FROM PlaylistTrack WHERE id_playlist=:id_playlist\n"
                                   "ORDER BY \"order\" IS NULL, \"order\", id";

} // namespace

void TPlaylists::Load()
{
    // The favourites line comes first with id 0 until a row of type 1 supplies its id; with no
    // such row it stays 0.
    FLines = {TPlaylistLine{0, QString::fromUtf8(FavouritesName), true}};
    TSqlQuery select = FDB->Query("PlaylistSelect");
    select.Exec();
    for (int row = 0; row < select.RowCount(); ++row) {
        const int id = select.Rows().Value(row, QStringLiteral("id")).toInt();
        if (select.Rows().Value(row, QStringLiteral("id_type")).toInt() == 1) {
            // Only the first favourites row counts; later ones are skipped and never listed.
            if (FLines.first().Id == 0)
                FLines.first().Id = id;
            continue;
        }
        FLines << TPlaylistLine{id, select.Rows().Value(row, QStringLiteral("name")).toString(), false};
    }
}

const TPlaylistLine *TPlaylists::Find(int id) const
{
    for (const TPlaylistLine &line : FLines)
        if (line.Id == id)
            return &line;
    return nullptr;
}

int TPlaylists::Create(const QString &name)
{
    if (name.trimmed().isEmpty())
        return 0;
    // The name goes in untrimmed; the insert's id is read after Load, which runs a query of its
    // own.
    TSqlQuery insert = FDB->Query("PlaylistCreate");
    insert.Bind(QStringLiteral("name"), name).Exec();
    Load();
    return int(insert.LastInsertId());
}

bool TPlaylists::Rename(int id, const QString &name)
{
    const TPlaylistLine *line = Find(id);
    if (!line || line->Favourites || line->Name == name)
        return false;
    FDB->Query("PlaylistRename").Bind(QStringLiteral("name"), name).Bind(QStringLiteral("id"), id).Exec();
    Load();
    return true;
}

bool TPlaylists::Delete(int id)
{
    const TPlaylistLine *line = Find(id);
    if (!line || line->Favourites)
        return false;
    FDB->Query("PlaylistDel").Bind(QStringLiteral("id"), id).Exec();
    Load();
    return true;
}

void TPlaylists::Clear(int id)
{
    FDB->Query("PlaylistClear").Bind(QStringLiteral("id_playlist"), id).Exec();
}

QList<TTrackItem *> TPlaylists::Rows(int id, TPlayerFrame *player, QObject *parent) const
{
    TSqlQuery select(FDB->Connection(TDbRole::Main), QStringLiteral("PlaylistTracksSelect"),
                     QString::fromUtf8(OrderedRowsSql));
    select.Bind(QStringLiteral("id_playlist"), id).Exec();
    QList<TTrackItem *> rows;
    const TSqlRows &data = select.Rows();
    // Each row gives a new item owned by parent, numbered by its 1-based place in this order.
    for (int row = 0; row < data.Count(); ++row) {
        auto *item = new TTrackItem(player, parent);
        item->setObjectName(QStringLiteral("PlaylistTrack%1").arg(row + 1));
        item->Tag = data.Value(row, QStringLiteral("id")).toInt();
        item->TrackID = data.Value(row, QStringLiteral("id_track")).toInt();
        item->RecordingMBID = data.Value(row, QStringLiteral("mbid_track")).toString();
        item->SetOrigTitle(data.Value(row, QStringLiteral("title")).toString());
        item->SetOrigArtist(data.Value(row, QStringLiteral("artist")).toString());
        item->SetOrigTime(data.Value(row, QStringLiteral("time")).toInt());
        item->Number = QString::number(row + 1);
        item->SetPartOfCollection(true);
        const QString stream = data.Value(row, QStringLiteral("stream")).toString();
        if (!stream.isEmpty()) {
            QString name = data.Value(row, QStringLiteral("source_name")).toString();
            if (name.isEmpty())
                name = item->OrigTitle();
            // A null or unknown id_source_from falls back to the type derived from the stream
            // address.
            const QVariant kind = data.Value(row, QStringLiteral("id_source_from"));
            try {
                const TSourceType type =
                    kind.isNull() || !IsSourceType(kind.toInt()) ? SourceTypeFromStream(stream) : TSourceType(kind.toInt());
                item->Sources().Add(name, type, stream, stream);
                item->Sources().SetItemIndex(0);
            } catch (const EError &e) {
                // The row still plays through a lookup by its artist and title.
                WriteLog(QStringLiteral("Playlist row %1: ").arg(item->Tag) + e.Message());
            }
        }
        // A row whose source failed is still listed, only without a source.
        rows << item;
    }
    return rows;
}

void TPlaylists::DeleteRow(int rowId)
{
    FDB->Query("PlaylistTrackDel").Bind(QStringLiteral("id"), rowId).Exec();
}

void TPlaylists::MoveRow(int id, int rowId, int newIndex)
{
    TSqlQuery select(FDB->Connection(TDbRole::Main), QStringLiteral("PlaylistTracksSelect"),
                     QString::fromUtf8(OrderedRowsSql));
    select.Bind(QStringLiteral("id_playlist"), id).Exec();
    QList<int> ids;
    for (int row = 0; row < select.RowCount(); ++row)
        ids << select.Rows().Value(row, QStringLiteral("id")).toInt();
    // An id not in this playlist, or an empty playlist, leaves every place as it was.
    const int from = int(ids.indexOf(rowId));
    if (from < 0)
        return;
    // The target is clamped to the list: for ids [7, 9, 4], moving 4 to -3 gives [4, 7, 9] and to
    // 99 leaves [7, 9, 4].
    ids.move(from, qBound(0, newIndex, int(ids.size()) - 1));
    TSqlQuery update(FDB->Connection(TDbRole::Main), QStringLiteral("PlaylistTrackOrder"),
                     QStringLiteral("UPDATE PlaylistTrack SET \"order\"=:order WHERE id=:id"));
    // Every row is rewritten to 1..n, so rows added without a place get one too; each update runs
    // on its own.
    for (int i = 0; i < ids.size(); ++i)
        update.Bind(QStringLiteral("order"), i + 1).Bind(QStringLiteral("id"), ids[i]).Exec();
}
