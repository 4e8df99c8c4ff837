/*
 * Holds every named statement of the data module, each tagged with the connection role that runs
 * it, and finds them by name. Entries are grouped by role: names prefixed ST_, DT_, SRT_ and RC_
 * belong to the synchronisation threads, download worker, search worker and remote-control server,
 * and unprefixed names to the user-interface thread. Parameters are named (:id_artist), and one
 * name may appear several times in a text, as in ST_GetArtistID. Some texts hold two statements,
 * where the second finds the row the first just inserted by matching its columns.
 */
#include "storage/QueryCatalogue.h"

#include <unordered_map>

namespace {

// Name, connection, statement text (lines joined with "\n").
const std::vector<TNamedQuery> Catalogue = {
    // FDConnection1: the user-interface thread (and the search worker's GetArtistID)
    {"ArtistGetID", TDbRole::Main, "SELECT * FROM Artist WHERE mbid=:mbid"},
    {"ArtistAdd", TDbRole::Main,
     "INSERT INTO Artist (NAME, MBID, date_added, name_folded) \n"
     "VALUES (:NAME, :MBID, :date_added, tl_fold(:NAME))"},
    // The downloading mark: the discography is queued, or the artist waits for its identification.
    {"ArtistSelect", TDbRole::Main,
     "SELECT *,\n"
     "((SELECT id FROM download WHERE Download.value=Artist.mbid AND Download.id_type = 3 ) IS NOT null OR awaiting_mbid = 1) AS \"download\" \n"
     "FROM Artist\n"
     "ORDER BY name COLLATE NOCASE"},
    {"BioGet", TDbRole::Main, "SELECT * FROM Bio WHERE id_artist=:id_artist"},
    {"Settings", TDbRole::Main, ""},
    {"BioAdd", TDbRole::Main,
     "INSERT INTO Bio (id_artist, bio, lang, source, url) \n"
     "VALUES (:id_artist, :bio, :lang, :source, :url)"},
    {"AlbumAdd", TDbRole::Main,
     "INSERT INTO Album (id_artist, title, date, id_type, mbid_group, sync_date) \n"
     "VALUES (:id_artist, :title, :date, :id_type, :mbid_group, :sync_date)"},
    {"AlbumSelect", TDbRole::Main,
     "SELECT Album.*,(SELECT id FROM download WHERE download.value=Album.id AND download.id_type = 1) as \"d\"\n"
     "FROM Album\n"
     "WHERE \n"
     "Album.id_artist=:id_artist\n"
     "ORDER BY date"},
    {"AlbumGetID", TDbRole::Main, "SELECT * FROM Album WHERE id_artist=:id_artist AND mbid_group=:mbid_group"},
    {"AlbumReleaseGetID", TDbRole::Main,
     "SELECT * FROM AlbumRelease \n"
     "WHERE id_album=:id_album AND discid=:discid"},
    {"AlbumReleaseSelect", TDbRole::Main,
     "SELECT * FROM AlbumRelease WHERE id_album=:id_album\n"
     "ORDER BY date"},
    {"AlbumSetReleaseActive", TDbRole::Main,
     "UPDATE Album \n"
     "SET id_album_release_active = :id_album_release_active\n"
     "WHERE id=:id_album"},
    {"TrackSelect", TDbRole::Main,
     "SELECT Track.*,\n"
     "       Artist.name,\n"
     "       Artist.mbid AS ArtistMBID,\n"
     "       Artist.id AS ArtistID,\n"
     "       Album.id AS AlbumID,\n"
     "       Album.title AS AlbumTitle\n"
     "  FROM Track, \n"
     "       AlbumRelease, \n"
     "       Album, \n"
     "       Artist\n"
     " WHERE id_album_release = :id_album_release \n"
     "       AND\n"
     "       Track.id_album_release = AlbumRelease.id \n"
     "       AND\n"
     "       AlbumRelease.id_album = Album.id \n"
     "       AND\n"
     "       Album.id_artist = Artist.id;"},
    {"DownloadAdd", TDbRole::Main,
     "INSERT INTO Download (id_type, value) \n"
     "VALUES (:id_type, :value)"},
    {"ArtistDel", TDbRole::Main, "DELETE FROM Artist WHERE id=:id_artist"},
    {"get_playlist_track_id", TDbRole::Main,
     "SELECT * FROM PlaylistTrack\n"
     "WHERE \n"
     "id_playlist=:id_playlist AND\n"
     "(\n"
     "(artist=:artist and title=:title) or\n"
     "stream=:stream or\n"
     "mbid_track=:mbid_track or\n"
     "id_track=:id_track\n"
     ")"},
    {"PlaylistCreate", TDbRole::Main,
     "INSERT INTO Playlist (name) \n"
     "VALUES (:name)"},
    {"PlaylistSelect", TDbRole::Main, "SELECT * FROM Playlist"},
    {"AddTrackInPlaylist", TDbRole::Main,
     "INSERT INTO PlaylistTrack (id_playlist, id_track, mbid_track, title, artist, time, source_name, id_source_from, stream) \n"
     "VALUES (:id_playlist, :id_track, :mbid_track, :title, :artist, :time, :source_name, :id_source_from, :stream)"},
    {"PlaylistTracksSelect", TDbRole::Main, "SELECT * FROM PlaylistTrack WHERE id_playlist=:id_playlist"},
    {"PlaylistRename", TDbRole::Main,
     "UPDATE Playlist SET name=:name\n"
     "WHERE id=:id"},
    {"PlaylistDel", TDbRole::Main, "DELETE FROM Playlist WHERE id=:id"},
    {"PlaylistTrackDel", TDbRole::Main, "DELETE FROM PlaylistTrack WHERE id=:id"},
    {"PlaylistClear", TDbRole::Main, "DELETE FROM PlaylistTrack WHERE id_playlist=:id_playlist"},
    {"ArtistExist", TDbRole::Main, "SELECT * FROM Artist WHERE id=:id_artist"},
    {"TrackSourcesAdd", TDbRole::Main,
     "INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) \n"
     "VALUES (:id_track, :source_name, :id_source_from, :stream)"},
    // The sources pinned to the track or to any track of its recording. Written as a UNION because an
    // OR across the two tables reads every source row (17 ms per started track on 100,000 sources);
    // each half uses its index, and UNION keeps each source row once, in id order as before.
    {"TrackSourcesSelect", TDbRole::Main,
     "SELECT TrackSources.* FROM TrackSources\n"
     "WHERE TrackSources.id_track = :id_track\n"
     "UNION\n"
     "SELECT TrackSources.* FROM Track,TrackSources\n"
     "WHERE Track.id=TrackSources.id_track AND Track.recording_mbid = :recording_mbid\n"
     "ORDER BY 1"},
    {"TrackSourcesDel", TDbRole::Main, "DELETE FROM TrackSources WHERE id_track=:id_track AND stream=:stream"},
    {"AlbumReleaseExists", TDbRole::Main,
     "SELECT discid FROM Artist,Album,AlbumRelease WHERE \n"
     "Artist.id=Album.id_artist AND\n"
     "Album.id=AlbumRelease.id_album AND\n"
     "Artist.id=:artist_id AND\n"
     "AlbumRelease.id=:album_release_id;"},
    {"NewAlbums", TDbRole::Main,
     "SELECT Artist.id AS id_artist,\n"
     "       Artist.mbid AS mbid,\n"
     "       Artist.name AS artist,\n"
     "       title,\n"
     "       date,\n"
     "       Album.id AS album_id,\n"
     "       sync_date\n"
     "  FROM Album, \n"
     "       Artist\n"
     " WHERE Artist.id = Album.id_artist \n"
     "       AND\n"
     "       sync_date NOT NULL\n"
     " ORDER BY sync_date DESC\n"
     " LIMIT :offset,9"},
    {"NewConcerts", TDbRole::Main,
     "SELECT Artist.id AS id_artist,\n"
     "       Artist.mbid AS mbid,\n"
     "       Artist.name AS artist,\n"
     "       title,\n"
     "       date,\n"
     "       region_lat,\n"
     "       region_lng,\n"
     "       ticket_url,\n"
     "       sync_date\n"
     "  FROM Concert, \n"
     "       Artist\n"
     " WHERE Artist.id = Concert.id_artist \n"
     "       AND\n"
     "       sync_date NOT NULL\n"
     " ORDER BY date;"},
    {"ConcertsSelect", TDbRole::Main,
     "SELECT * FROM Concert \n"
     "WHERE id_artist=:id_artist \n"
     "ORDER BY date"},
    {"ConcertDownloaded", TDbRole::Main, "SELECT * FROM Download WHERE value = :artist_mbid AND id_type = 2"},
    {"TrackDel", TDbRole::Main, "DELETE FROM Track WHERE id=:id"},
    {"ReleaseGroupDel", TDbRole::Main, "DELETE FROM Album WHERE id=:id"},
    {"SuitableTracks", TDbRole::Main,
     "SELECT TrackSources.* FROM Artist,Album,AlbumRelease,Track,TrackSources\n"
     "WHERE \n"
     "Artist.id=:artist_id AND\n"
     "Album.id_artist=Artist.id AND\n"
     "AlbumRelease.id_album=Album.id AND\n"
     "Track.id_album_release=AlbumRelease.id AND\n"
     "TrackSources.id_track=Track.id AND\n"
     "Track.recording_mbid IS NULL"},

    // ConnectionSyncThread: the synchronisation threads
    {"ST_LastEventAdd", TDbRole::Sync, "INSERT INTO LastEvent (id_artist, id_event, \"update\") VALUES (:ArtistID, :EventID, :Update)"},
    {"ST_LastEventUpdate", TDbRole::Sync,
     "UPDATE LastEvent SET \"update\"= :Update\n"
     "WHERE id_artist=:ArtistID AND id_event= :EventID"},
    {"ST_MusicBrainzSynch", TDbRole::Sync,
     "SELECT id,\n"
     "       mbid,\n"
     "       name,\n"
     "       ( \n"
     "           SELECT [update]\n"
     "             FROM LastEvent\n"
     "            WHERE artist.id = LastEvent.id_artist \n"
     "                  AND\n"
     "                  LastEvent.id_event = 1 \n"
     "       ) \n"
     "       AS albums_update\n"
     "  FROM Artist\n"
     " WHERE \n"
     "( SELECT id_type FROM Download\n"
     "  WHERE artist.mbid = Download.value AND Download.id_type = 3 ) IS NULL\n"
     "ORDER BY name;"},
    {"ST_ConcertsSelect", TDbRole::Sync, "SELECT * FROM Concert WHERE id_artist=:id_artist"},
    {"ST_GetAlbum", TDbRole::Sync, "SELECT * FROM Album WHERE id_artist=:id_artist AND mbid_group=:mbid_group"},
    {"ST_AlbumAdd", TDbRole::Sync,
     "INSERT INTO Album (id_artist, title, date, id_type, mbid_group, sync_date) \n"
     "VALUES (:id_artist, :title, :date, :id_type, :mbid_group, :sync_date)"},
    {"ST_ConcertSelect", TDbRole::Sync, "SELECT * FROM Concert WHERE id_artist=:id_artist AND id_concert=:id_concert"},
    {"ST_ConcertAdd", TDbRole::Sync,
     "INSERT INTO Concert(id_artist, id_concert, title, location, date, region_lat, region_lng, ticket_url, sync_date) \n"
     "VALUES (:id_artist, :id_concert, :title, :location, :date, :region_lat, :region_lng, :ticket_url, :sync_date)"},
    {"ST_ConcertDel", TDbRole::Sync, "DELETE FROM Concert WHERE id=:id_concert"},
    {"ST_DownloadAdd", TDbRole::Sync,
     "INSERT INTO Download (id_type, value) \n"
     "VALUES (:id_type, :value)"},
    {"ST_DownloadAddLastFM", TDbRole::Sync,
     "INSERT INTO Download (id_type, value) \n"
     "VALUES (:id_type, :value)"},
    {"ST_ArtistAdd", TDbRole::Sync,
     "INSERT INTO Artist (NAME, MBID, date_added, name_folded) \n"
     "VALUES (:NAME, :MBID, :date_added, tl_fold(:NAME))"},
    {"ST_TrackSelect", TDbRole::Sync,
     "SELECT Track.*, \n"
     "(\n"
     "SELECT TrackSources.id FROM Track AS Track2, TrackSources \n"
     "WHERE \n"
     "Track2.id=TrackSources.id_track AND\n"
     "TrackSources.stream= :stream AND\n"
     "(TrackSources.id_track = Track.id OR\n"
     "Track2.recording_mbid = Track.recording_mbid)\n"
     ") as id_source  \n"
     // From the artist down (CROSS JOIN fixes the order, the unary + keeps the title index out): a
     // title shared by thousands of tracks of other artists costs nothing.
     "FROM Artist CROSS JOIN Album CROSS JOIN AlbumRelease CROSS JOIN Track \n"
     "WHERE \n"
     "Artist.ID=Album.id_artist AND\n"
     "Album.id=AlbumRelease.id_album AND\n"
     "AlbumRelease.id=Track.id_album_release AND\n"
     "Artist.name_folded=tl_fold(:artist) AND\n"
     "+Track.title_folded=tl_fold(:title) \n"
     "GROUP BY Track.recording_mbid;"},
    {"ST_TrackSourcesAdd", TDbRole::Sync,
     "INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) \n"
     "VALUES (:id_track, :source_name, :id_source_from, :stream)"},
    {"ST_ArtistGetByMBID", TDbRole::Sync,
     "SELECT *,\n"
     "(SELECT id FROM download WHERE Download.value=Artist.mbid AND Download.id_type = 3) AS \"download\" \n"
     "FROM Artist\n"
     "WHERE \n"
     "mbid=:mbid;"},
    // Two spellings of one name ("Кино", "КИНО") are one artist.
    {"ST_ArtistGetByName", TDbRole::Sync,
     "SELECT * FROM Artist\n"
     "WHERE \n"
     "name_folded = tl_fold(:name)\n"
     "ORDER BY id;"},
    // Identified: its files imported by their tags wait for the discography (awaiting_mbid 2).
    {"ST_ArtistSetMBID", TDbRole::Sync, "UPDATE Artist SET mbid=:mbid, awaiting_mbid=2 WHERE id=:id"},
    // awaiting_mbid: 1 the artist waits for its identification, 2 its files wait for its discography, 0 neither.
    {"ST_ArtistAwaitMBID", TDbRole::Sync, "UPDATE Artist SET awaiting_mbid=:awaiting WHERE id=:id AND mbid IS NULL"},
    {"ST_ArtistsAwaitingMBID", TDbRole::Sync,
     "SELECT id, name,\n"
     "(SELECT Track.title FROM Album, AlbumRelease, Track\n"
     " WHERE Album.id_artist=Artist.id AND AlbumRelease.id_album=Album.id AND Track.id_album_release=AlbumRelease.id\n"
     " ORDER BY Track.id LIMIT 1) AS title\n"
     "FROM Artist\n"
     "WHERE awaiting_mbid=1 AND id > :after\n"
     "ORDER BY id LIMIT 1"},
    {"ST_ArtistsAwaitingCount", TDbRole::Sync, "SELECT count(*) AS waiting FROM Artist WHERE awaiting_mbid=1 AND id > :after"},
    {"ST_ArtistsAwaitingDiscography", TDbRole::Sync, "SELECT id, mbid FROM Artist WHERE awaiting_mbid=2 ORDER BY id"},
    {"ST_AlbumAndAlbumReleaseAdd", TDbRole::Sync,
     "/*add Album*/\n"
     "INSERT INTO Album (id_artist, title, date, id_type) values (:id_artist, :title, :date, 1);\n"
     "/*add ALbumReaLise*/\n"
     "INSERT INTO AlbumRelease (id_album, title, date)\n"
     "VALUES (\n"
     "(SELECT id FROM Album where id_artist=:id_artist and title=:title and date=:date and mbid_group is null),\n"
     ":title,\n"
     ":date);"},
    {"ST_AlbumReleaseGet1", TDbRole::Sync,
     "SELECT AlbumRelease.id FROM AlbumRelease,Album WHERE\n"
     "Album.id=AlbumRelease.id_album AND\n"
     "Album.id_artist=:id_artist AND\n"
     "Album.date=:album_date AND\n"
     "Album.title=:album_title AND\n"
     "Album.mbid_group IS NULL AND\n"
     "AlbumRelease.date=:album_release_date AND\n"
     "AlbumRelease.title=:album_release_title;"},
    {"ST_TrackAndTrackSourceAdd", TDbRole::Sync,
     "INSERT INTO Track (id_album_release, number, title, time, title_folded) \n"
     "VALUES (:id_album_release, :number, :title, :time, tl_fold(:title));\n"
     "INSERT INTO TrackSources (id_track, source_name, id_source_from, stream, stream_browse)\n"
     "VALUES (\n"
     "(SELECT id FROM Track \n"
     "WHERE \n"
     "id_album_release=:id_album_release AND \n"
     "number=:number AND \n"
     "title=:title AND \n"
     "recording_mbid IS NULL),\n"
     ":source_name,\n"
     ":id_source_from, \n"
     ":stream,\n"
     ":stream_browse);"},
    {"ST_GetArtistID", TDbRole::Sync,
     "SELECT id FROM Artist\n"
     "WHERE \n"
     "((:mbid IS NOT NULL) AND (mbid=:mbid)) OR\n"
     "((:mbid IS NULL) AND (mbid IS NULL) AND (name=:name));"},
    // Two EXISTS tests instead of a join with Album, which read "not downloading" while Album was
    // empty. Album ids are queued as text, so the id is compared as text and the index on value serves.
    {"ST_ArtistDownloadGet", TDbRole::Sync,
     "SELECT (EXISTS (SELECT 1 FROM download WHERE download.id_type=3 AND download.value=:mbid_artist)\n"
     "OR\n"
     "EXISTS (SELECT 1 FROM album, download WHERE album.id_artist=:id_artist AND download.value=CAST(album.id AS TEXT) AND download.id_type=1)) as \"downloading\""},
    {"ST_GetTrackID", TDbRole::Sync,
     "SELECT Track.*, \n"
     "(\n"
     "SELECT TrackSources.id FROM Track AS Track2, TrackSources \n"
     "WHERE \n"
     "Track2.id=TrackSources.id_track AND\n"
     "TrackSources.stream=:stream AND\n"
     "(TrackSources.id_track = Track.id OR\n"
     "Track2.recording_mbid = Track.recording_mbid)\n"
     ") as id_source  \n"
     "FROM Track \n"
     "WHERE \n"
     "Track.recording_mbid=:recording_mbid\n"
     "GROUP BY Track.recording_mbid;"},
    {"ST_SourceExist_", TDbRole::Sync,
     "SELECT * FROM TrackSources \n"
     "WHERE stream=:stream"},
    {"ST_BandsInTownSynch", TDbRole::Sync,
     "SELECT id,\n"
     "       mbid,\n"
     "       name,\n"
     "       ( \n"
     "           SELECT [update]\n"
     "             FROM LastEvent\n"
     "            WHERE artist.id = LastEvent.id_artist \n"
     "                  AND\n"
     "                  LastEvent.id_event = 2 \n"
     "       ) \n"
     "       AS concerts_update\n"
     "  FROM Artist\n"
     " WHERE \n"
     "( SELECT id_type FROM Download\n"
     "  WHERE artist.mbid = Download.value AND Download.id_type = 2) IS NULL\n"
     "ORDER BY name;"},
    {"ST_ConcertEdit", TDbRole::Sync,
     "UPDATE Concert \n"
     "SET \n"
     "title=:title,\n"
     "location=:location,\n"
     "date=:date, \n"
     "region_lat=:region_lat, \n"
     "region_lng=:region_lng, \n"
     "ticket_url=:ticket_url\n"
     "WHERE id=:id"},
    {"ST_AlbumsSelect", TDbRole::Sync,
     "SELECT *\n"
     "FROM Album\n"
     "WHERE \n"
     "id_artist=:id_artist AND\n"
     "mbid_group IS NOT NULL"},
    {"ST_AlbumDel", TDbRole::Sync, "DELETE FROM Album WHERE id=:id_album"},
    {"ST_AlbumEdit", TDbRole::Sync,
     "UPDATE Album\n"
     "SET \n"
     "title=:title, \n"
     "date=:date, \n"
     "id_type=:id_type \n"
     "WHERE id=:id"},

    // ConnectionDQThread: the download worker
    {"DT_AlbumReleaseAdd", TDbRole::Download,
     "INSERT INTO AlbumRelease (id_album, title, date, discid, mbid) \n"
     "VALUES (:id_album, :title, :date, :discid, :mbid)"},
    {"DT_TrackAdd", TDbRole::Download,
     "INSERT INTO Track (id_album_release, number, title, time, recording_mbid, title_folded) \n"
     "VALUES (:id_album_release, :number, :title, :time, :recording_mbid, tl_fold(:title))"},
    {"DT_AlbumReleaseGetID", TDbRole::Download,
     "SELECT * FROM AlbumRelease \n"
     "WHERE id_album=:id_album AND mbid=:mbid"},
    {"DT_ArtistGetName", TDbRole::Download, "SELECT * FROM Artist WHERE id=:id_artist"},
    {"DT_DownloadSelect", TDbRole::Download, "SELECT * FROM Download"},
    {"DT_DownloadDel", TDbRole::Download, "DELETE FROM Download WHERE id=:id"},
    {"DT_GetAlbum", TDbRole::Download, "SELECT * FROM Album WHERE id=:id_album"},
    {"DT_ConcertAdd", TDbRole::Download,
     "INSERT INTO Concert(id_artist, id_concert, title, location, date, region_lat, region_lng, ticket_url, sync_date) \n"
     "VALUES (:id_artist, :id_concert, :title, :location, :date, :region_lat, :region_lng, :ticket_url, :sync_date)"},
    {"DT_ConcertGetID", TDbRole::Download, "SELECT * FROM Concert WHERE id_artist=:id_artist AND id_concert=:id_concert"},
    {"DT_ArtistGetID", TDbRole::Download, "SELECT * FROM Artist WHERE mbid=:mbid"},
    {"DT_AlbumReleaseSelect", TDbRole::Download,
     "SELECT * FROM AlbumRelease WHERE id_album=:id_album\n"
     "ORDER BY date"},
    {"DT_AlbumGetID", TDbRole::Download,
     "SELECT * FROM Album \n"
     "WHERE \n"
     "id_artist=:id_artist AND mbid_group=:mbid_group"},
    {"DT_AlbumAdd", TDbRole::Download,
     "INSERT INTO Album (id_artist, title, date, id_type, mbid_group, sync_date) \n"
     "VALUES (:id_artist, :title, :date, :id_type, :mbid_group, :sync_date)"},
    {"DT_DownloadAdd", TDbRole::Download,
     "INSERT INTO Download (id_type, value) \n"
     "VALUES (:id_type, :value)"},
    {"DT_ArtistGetMBID", TDbRole::Download, "SELECT * FROM Artist WHERE id=:id"},
    // As ST_ArtistDownloadGet, for the worker itself: the artist's discography or an album of it is queued,
    // besides the item done now.
    {"DT_ArtistDownloadGet", TDbRole::Download,
     "SELECT (EXISTS (SELECT 1 FROM download WHERE download.id_type=3 AND download.value=:mbid_artist AND download.id<>:except_id)\n"
     "OR\n"
     "EXISTS (SELECT 1 FROM album, download WHERE album.id_artist=:id_artist AND download.value=CAST(album.id AS TEXT) AND download.id_type=1\n"
     "AND download.id<>:except_id)) as \"downloading\""},
    // The oldest due item of one artist (its picture, discography, concerts or an album of it).
    {"DT_DownloadSelectArtist", TDbRole::Download,
     "SELECT * FROM Download\n"
     "WHERE (retry_at IS NULL OR retry_at <= :now) AND (\n"
     "(id_type IN (2, 3) AND value = :mbid_artist) OR\n"
     "(id_type = 0 AND value = CAST(:id_artist AS TEXT)) OR\n"
     "(id_type = 1 AND value IN (SELECT CAST(id AS TEXT) FROM Album WHERE id_artist = :id_artist)))\n"
     "ORDER BY id LIMIT 1"},

    // SearchThread: the search worker
    {"SRT_ArtistSearch", TDbRole::Search, "SELECT * FROM Artist WHERE name LIKE :q"},

    // RemoteCtrlThered: the remote-control server, one request at a time
    {"RC_ArtistSelect", TDbRole::RemoteCtrl, "SELECT * FROM Artist ORDER BY name COLLATE NOCASE"},
    {"RC_ArtistGetName", TDbRole::RemoteCtrl, "SELECT * FROM Artist WHERE id=:id_artist"},
    {"RC_AlbumSelect", TDbRole::RemoteCtrl,
     "SELECT Album.*,(select id from download where download.value=Album.id) is not null as \"d\"\n"
     "FROM Album\n"
     "WHERE \n"
     "Album.id_artist=:id_artist\n"
     "ORDER BY date"},
    {"RC_GetAlbum", TDbRole::RemoteCtrl, "SELECT * FROM Album,Artist WHERE Album.id=:id_album AND id_artist=Artist.id"},
    {"RC_AlbumReleaseSelect", TDbRole::RemoteCtrl,
     "SELECT * FROM AlbumRelease WHERE id_album=:id_album\n"
     "ORDER BY date"},
    {"RC_TrackSelect", TDbRole::RemoteCtrl,
     "SELECT Track.*, Artist.name, Artist.mbid as ArtistMBID, Artist.id as ArtistID\n"
     "FROM Track,AlbumRelease,Album,Artist \n"
     "WHERE \n"
     "id_album_release=:id_album_release AND \n"
     "Track.id_album_release=AlbumRelease.id AND\n"
     "AlbumRelease.id_album=Album.id AND\n"
     "Album.id_artist=Artist.id"},
    {"RC_AlbumSetReleaseActive", TDbRole::RemoteCtrl,
     "UPDATE Album \n"
     "SET id_album_release_active = :id_album_release_active\n"
     "WHERE id=:id_album"},
};

} // namespace

// Returns the catalogue itself, in the order it is written, user-interface entries first and
// remote-control entries last. The vector is const and lives for the whole program, so references
// and pointers into it stay valid. FindNamedQuery's index relies on this when it keeps &q.
const std::vector<TNamedQuery> &QueryCatalogue()
{
    return Catalogue;
}

// Looks a name up in a hash index built from the catalogue on the first call; later calls only
// search it. Returns the entry, which bundles the catalogue row with its name and text as QString.
// Returns nullptr when no entry has that exact name; the match is case-sensitive, so "artistgetid"
// finds nothing.
const TNamedQueryEntry *FindNamedQuery(std::string_view name)
{
    // A function-local static, so the index is built once even when several worker threads make
    // their first lookups at the same moment. The language makes concurrent callers wait for the
    // one thread that initialises it.
    static const std::unordered_map<std::string_view, TNamedQueryEntry> index = [] {
        std::unordered_map<std::string_view, TNamedQueryEntry> entries;
        // The keys are views of the catalogue's name literals, which outlive the map. emplace
        // leaves an existing key alone, so if two entries ever shared a name, the first one
        // written would win and the second could never be found. Converting the name from Latin-1
        // and the text from UTF-8 here, once, spares each lookup that work.
        for (const TNamedQuery &q : Catalogue)
            entries.emplace(q.Name, TNamedQueryEntry{&q, QString::fromLatin1(q.Name), QString::fromUtf8(q.Text)});
        return entries;
    }();
    const auto it = index.find(name);
    // The returned address stays valid for the program's life, because the map is never changed
    // after it is built.
    return it == index.end() ? nullptr : &it->second;
}

// Maps a role to the name of the connection that serves it, the same names TDB's header uses for
// its connections. For example, Main gives "FDConnection1" and RemoteCtrl gives
// "RemoteCtrlThered".
QString RoleConnectionName(TDbRole role)
{
    // The switch lists all five roles and returns from each case, so control passes below it only
    // for a value that is none of them.
    switch (role) {
    case TDbRole::Main:
        return QStringLiteral("FDConnection1");
    case TDbRole::Sync:
        return QStringLiteral("ConnectionSyncThread");
    case TDbRole::Download:
        return QStringLiteral("ConnectionDQThread");
    case TDbRole::Search:
        return QStringLiteral("SearchThread");
    case TDbRole::RemoteCtrl:
        return QStringLiteral("RemoteCtrlThered");
    }
    // Returns an empty QString for a value outside the five roles, such as a TDbRole cast from an
    // integer that matches no enumerator.
    return {};
}
