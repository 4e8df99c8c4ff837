/*
 * Keeps a library's indexes and folded-name columns in place on one connection. The index
 * statements are built once as a static list, and EnsureLibraryIndexes runs them all as one joined
 * text. FillFoldedNames backfills the folded columns that two of those indexes cover. Both updates
 * call tl_fold in SQL, so the connection has to know that function for them to run.
 */
#include "storage/LibraryIndexes.h"

#include "storage/SqlConnection.h"

const QStringList &LibraryIndexStatements()
{
    // Built on first use and kept for the process. Every statement carries IF NOT EXISTS, so
    // running the list on a library that already has an index leaves that index as it is.
    static const QStringList statements = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS Artist_mbid ON Artist (mbid)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Artist_name ON Artist (name)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Artist_name_nocase ON Artist (name COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Artist_name_folded ON Artist (name_folded)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Artist_awaiting_mbid ON Artist (awaiting_mbid)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Album_artist_group ON Album (id_artist, mbid_group)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Album_sync_date ON Album (sync_date)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS AlbumRelease_album ON AlbumRelease (id_album)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Track_album_release ON Track (id_album_release)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Track_recording_mbid ON Track (recording_mbid)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Track_title_folded ON Track (title_folded)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS TrackSources_stream ON TrackSources (stream)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS TrackSources_track ON TrackSources (id_track)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS PlaylistTrack_playlist ON PlaylistTrack (id_playlist)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS PlaylistTrack_track ON PlaylistTrack (id_track)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Download_value_type ON Download (value, id_type)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS LastEvent_artist_event ON LastEvent (id_artist, id_event)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Concert_artist_event ON Concert (id_artist, id_concert)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS Bio_artist ON Bio (id_artist)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ArtistWebInfo_picture_digest ON ArtistWebInfo (picture_digest)"),
    };
    return statements;
}

void EnsureLibraryIndexes(TSqlConnection &connection)
{
    // The statements are joined with ";\n" into a single text, so the whole list goes through one
    // ExecDirect call rather than one call per index.
    connection.ExecDirect(LibraryIndexStatements().join(QStringLiteral(";\n")));
}

// Only rows whose folded column is NULL and whose source column is not NULL are updated. A second
// run therefore finds nothing left to do, and rows folded earlier keep their value.
void FillFoldedNames(TSqlConnection &connection)
{
    // Rows written by another program have no folded name yet; the indexes find them at once.
    connection.ExecDirect(QStringLiteral("UPDATE Artist SET name_folded = tl_fold(name) WHERE name_folded IS NULL AND name IS NOT NULL;\n"
                                         "UPDATE Track SET title_folded = tl_fold(title) WHERE title_folded IS NULL AND title IS NOT NULL"));
}
