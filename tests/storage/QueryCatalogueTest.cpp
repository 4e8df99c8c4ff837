/*
 * Runs every named query of the catalogue once on the small library and checks the rows it returns
 * or changes, that it is bound to the connection its name prefix calls for, and in some cases the
 * exact columns or the effects on other tables. A coverage test fails for any query with text that
 * has no case here. A plan test prepares every query on a blank library, with the library's SQL
 * functions registered, and rejects plans that scan Artist, Album or Track whole unless the query
 * reads every artist by design. Cases are grouped by the prefix of their names, that is by
 * connection.
 */
#include "StorageTestSupport.h"

#include "storage/QueryCatalogue.h"
#include "storage/SqlQuery.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using TParams = std::vector<std::pair<const char *, QVariant>>;
using TCheck = std::function<void(const TSqlQuery &, TSqlConnection &)>;

// One run of a named query on the small library: the rows it reads, or the rows it changes.
struct TQueryCase {
    // The catalogue name passed to FDb.Query; several cases may share one.
    const char *Name;
    TParams Params;
    // -1 in Rows or Changes skips that check.
    int Rows = -1;    // a read: the rows returned
    int Changes = -1; // a write: the rows changed
    // Optional extra check, given the run query and the Main() connection to read other tables
    // with.
    TCheck Check = nullptr;
};

// Collects one column over every returned row, in the order returned.
QVariantList Column(const TSqlQuery &query, const char *column)
{
    QVariantList values;
    for (int row = 0; row < query.RowCount(); ++row)
        values << query.Rows().Value(row, QString::fromLatin1(column));
    return values;
}

// A null QVariant, used both to bind SQL NULL and to expect it in a column.
const QVariant Null;

// A function-local static, built once and shared by the parameterised suite and the coverage test.
const std::vector<TQueryCase> &Cases()
{
    static const std::vector<TQueryCase> cases = {
        // FDConnection1
        {"ArtistGetID", {{"mbid", "mbid-kino"}}, 1},
        {"ArtistAdd", {{"NAME", "Новый"}, {"MBID", "mbid-new"}, {"date_added", "2026-01-15"}}, -1, 1},
        {"ArtistSelect", {}, 3, -1,
         [](const TSqlQuery &q, TSqlConnection &) {
             // The check fixes the row order as well as the names.
             EXPECT_EQ(Column(q, "name"), (QVariantList{"aria", "Local Band", "Кино"}));
             // aria's discography is queued; Local Band waits for its identification.
             EXPECT_EQ(Column(q, "download"), (QVariantList{1LL, 1LL, 0LL}));
         }},
        {"BioGet", {{"id_artist", 1}}, 1},
        {"BioAdd", {{"id_artist", 2}, {"bio", "Heavy metal."}, {"lang", "en"}}, -1, 1},
        {"AlbumAdd",
         {{"id_artist", 2}, {"title", "Live"}, {"date", "1990"}, {"id_type", 1}, {"mbid_group", "group-live"}, {"sync_date", Null}},
         -1, 1},
        {"AlbumSelect", {{"id_artist", 1}}, 2, -1,
         [](const TSqlQuery &q, TSqlConnection &) {
             // Albums come in date order; d is the id of the Download row queuing the album, 2
             // here, or NULL when none does.
             EXPECT_EQ(Column(q, "date"), (QVariantList{"1988", "1989"}));
             EXPECT_EQ(Column(q, "d"), (QVariantList{2LL, Null})); // album 1 is queued as "1"
         }},
        {"AlbumGetID", {{"id_artist", 1}, {"mbid_group", "group-blood"}}, 1},
        {"AlbumReleaseGetID", {{"id_album", 1}, {"discid", "disc0001"}}, 1},
        {"AlbumReleaseSelect", {{"id_album", 1}}, 1},
        {"AlbumSetReleaseActive", {{"id_album_release_active", 1}, {"id_album", 1}}, -1, 1},
        {"TrackSelect", {{"id_album_release", 1}}, 2, -1,
         [](const TSqlQuery &q, TSqlConnection &) {
             // Each track row carries its artist's MBID and name and its album's title from the
             // joined tables.
             EXPECT_EQ(Column(q, "ArtistMBID"), (QVariantList{"mbid-kino", "mbid-kino"}));
             EXPECT_EQ(Column(q, "AlbumTitle"), (QVariantList{"Группа крови", "Группа крови"}));
             EXPECT_EQ(Column(q, "name"), (QVariantList{"Кино", "Кино"}));
         }},
        {"DownloadAdd", {{"id_type", 0}, {"value", 2}}, -1, 1},
        {"ArtistDel", {{"id_artist", 3}}, -1, 1},
        {"get_playlist_track_id",
         {{"id_playlist", 2}, {"artist", "Кино"}, {"title", "Группа крови"}, {"stream", Null}, {"mbid_track", Null}, {"id_track", Null}},
         1},
        {"PlaylistCreate", {{"name", "Вечер"}}, -1, 1},
        {"PlaylistSelect", {}, 2},
        {"AddTrackInPlaylist",
         {{"id_playlist", 2}, {"id_track", 3}, {"mbid_track", Null}, {"title", "Звезда"}, {"artist", "Кино"}, {"time", 200},
          {"source_name", Null}, {"id_source_from", Null}, {"stream", Null}},
         -1, 1},
        {"PlaylistTracksSelect", {{"id_playlist", 2}}, 2},
        {"PlaylistRename", {{"name", "Дорога домой"}, {"id", 2}}, -1, 1},
        {"PlaylistDel", {{"id", 2}}, -1, 1,
         [](const TSqlQuery &, TSqlConnection &db) { EXPECT_EQ(Count(db, "PlaylistTrack", "id_playlist=2"), 0); }},
        {"PlaylistTrackDel", {{"id", 1}}, -1, 1},
        {"PlaylistClear", {{"id_playlist", 2}}, -1, 2},
        {"ArtistExist", {{"id_artist", 1}}, 1},
        {"TrackSourcesAdd", {{"id_track", 4}, {"source_name", "aria - Hero"}, {"id_source_from", 2}, {"stream", "123_456"}}, -1, 1},
        // Track 4 has no source, but track 1 has the same recording.
        {"TrackSourcesSelect", {{"id_track", 4}, {"recording_mbid", "rec-blood"}}, 1},
        // Found through the track and through its recording: still one row.
        {"TrackSourcesSelect", {{"id_track", 1}, {"recording_mbid", "rec-blood"}}, 1},
        {"TrackSourcesSelect", {{"id_track", 3}, {"recording_mbid", Null}}, 1},
        {"TrackSourcesDel", {{"id_track", 1}, {"stream", "/music/kino/01.mp3"}}, -1, 1},
        {"AlbumReleaseExists", {{"artist_id", 1}, {"album_release_id", 1}}, 1},
        {"NewAlbums", {{"offset", 0}}, 1},
        {"NewConcerts", {}, 1},
        {"ConcertsSelect", {{"id_artist", 1}}, 1},
        {"ConcertDownloaded", {{"artist_mbid", "mbid-kino"}}, 1},
        {"TrackDel", {{"id", 2}}, -1, 1,
         [](const TSqlQuery &, TSqlConnection &db) {
             // Deleting track 2 removes its sources and keeps playlist row 3 with its track link
             // cleared.
             EXPECT_EQ(Count(db, "TrackSources", "id_track=2"), 0);
             EXPECT_EQ(Count(db, "PlaylistTrack", "id=3 AND id_track IS NULL"), 1);
         }},
        {"ReleaseGroupDel", {{"id", 2}}, -1, 1},
        {"SuitableTracks", {{"artist_id", 1}}, 1},

        // ConnectionSyncThread
        {"ST_LastEventAdd", {{"ArtistID", 2}, {"EventID", 1}, {"Update", "2026-01-15"}}, -1, 1},
        {"ST_LastEventUpdate", {{"Update", "2026-01-15"}, {"ArtistID", 1}, {"EventID", 2}}, -1, 1},
        {"ST_MusicBrainzSynch", {}, 2, -1,
         [](const TSqlQuery &q, TSqlConnection &) {
             // Only Local Band and Кино come back, in that order, and albums_update is NULL where
             // none is stored.
             EXPECT_EQ(Column(q, "name"), (QVariantList{"Local Band", "Кино"}));
             EXPECT_EQ(Column(q, "albums_update"), (QVariantList{Null, "2026-01-01"}));
         }},
        {"ST_ConcertsSelect", {{"id_artist", 1}}, 1},
        {"ST_GetAlbum", {{"id_artist", 1}, {"mbid_group", "group-blood"}}, 1},
        {"ST_AlbumAdd",
         {{"id_artist", 1}, {"title", "Ночь"}, {"date", "1986"}, {"id_type", 1}, {"mbid_group", "group-night"}, {"sync_date", "2026-01-15"}},
         -1, 1},
        {"ST_ConcertSelect", {{"id_artist", 1}, {"id_concert", 1001}}, 1},
        {"ST_ConcertAdd",
         {{"id_artist", 2}, {"id_concert", 2002}, {"title", "aria"}, {"location", "Тверь"}, {"date", "2026-03-01T20:00:00"},
          {"region_lat", 56.86}, {"region_lng", 35.9}, {"ticket_url", "http://t/2002"}, {"sync_date", "2026-01-15"}},
         -1, 1},
        {"ST_ConcertDel", {{"id_concert", 1}}, -1, 1},
        {"ST_DownloadAdd", {{"id_type", 1}, {"value", 3}}, -1, 1},
        {"ST_DownloadAddLastFM", {{"id_type", 3}, {"value", "mbid-new"}}, -1, 1},
        {"ST_ArtistAdd", {{"NAME", "Сплин"}, {"MBID", Null}, {"date_added", "2026-01-15"}}, -1, 1},
        // LOWER folds Latin letters; the source comes from the other track of the same recording.
        {"ST_TrackSelect", {{"artist", "ARIA"}, {"title", "hero"}, {"stream", "/music/kino/01.mp3"}}, 1, -1,
         [](const TSqlQuery &q, TSqlConnection &) { EXPECT_EQ(Column(q, "id_source"), (QVariantList{1LL})); }},
        {"ST_TrackSourcesAdd", {{"id_track", 4}, {"source_name", "aria - Hero"}, {"id_source_from", 7}, {"stream", "/m/hero.mp3"}}, -1, 1},
        {"ST_ArtistGetByMBID", {{"mbid", "mbid-aria"}}, 1, -1,
         [](const TSqlQuery &q, TSqlConnection &) { EXPECT_EQ(Column(q, "download"), (QVariantList{1LL})); }},
        // Any letter case: one artist.
        {"ST_ArtistGetByName", {{"name", "LOCAL band"}}, 1},
        {"ST_ArtistSetMBID", {{"mbid", "mbid-local"}, {"id", 3}}, -1, 1},
        {"ST_ArtistAwaitMBID", {{"awaiting", 0}, {"id", 3}}, -1, 1},
        {"ST_ArtistsAwaitingMBID", {{"after", 0}}, 1, -1,
         [](const TSqlQuery &q, TSqlConnection &) {
             // Local Band is the one artist awaiting an MBID, and its title column is NULL.
             EXPECT_EQ(Column(q, "name"), (QVariantList{"Local Band"}));
             EXPECT_EQ(Column(q, "title"), (QVariantList{Null}));
         }},
        {"ST_ArtistsAwaitingMBID", {{"after", 3}}, 0},
        {"ST_ArtistsAwaitingCount", {{"after", 0}}, 1, -1,
         [](const TSqlQuery &q, TSqlConnection &) { EXPECT_EQ(Column(q, "waiting"), (QVariantList{1LL})); }},
        {"ST_ArtistsAwaitingDiscography", {}, 0},
        {"ST_AlbumAndAlbumReleaseAdd", {{"id_artist", 3}, {"title", "Demo"}, {"date", "2020"}}, -1, 2,
         [](const TSqlQuery &, TSqlConnection &db) {
             // One run inserts the album and a release of the same title pointing at it, so two
             // rows change.
             EXPECT_EQ(Count(db, "AlbumRelease", "title='Demo' AND id_album=(SELECT id FROM Album WHERE title='Demo')"), 1);
         }},
        {"ST_AlbumReleaseGet1",
         {{"id_artist", 1}, {"album_date", "1989"}, {"album_title", "Звезда"}, {"album_release_date", "1989"}, {"album_release_title", "Звезда"}},
         1},
        {"ST_TrackAndTrackSourceAdd",
         {{"id_album_release", 2}, {"number", "2"}, {"title", "Кукушка"}, {"time", 400}, {"source_name", "Кино - Кукушка"},
          {"id_source_from", 7}, {"stream", "/music/kino/cuckoo.mp3"}, {"stream_browse", Null}},
         -1, 2,
         [](const TSqlQuery &, TSqlConnection &db) {
             // Likewise one run inserts the track and a source linked to it.
             EXPECT_EQ(Count(db, "TrackSources", "stream='/music/kino/cuckoo.mp3' AND id_track=(SELECT id FROM Track WHERE title='Кукушка')"), 1);
         }},
        {"ST_GetArtistID", {{"mbid", Null}, {"name", "Local Band"}}, 1},
        {"ST_ArtistDownloadGet", {{"id_artist", 1}, {"mbid_artist", "mbid-kino"}}, 1, -1,
         [](const TSqlQuery &q, TSqlConnection &) { EXPECT_EQ(Column(q, "downloading"), (QVariantList{1LL})); }},
        {"ST_GetTrackID", {{"recording_mbid", "rec-blood"}, {"stream", "/music/kino/01.mp3"}}, 1, -1,
         [](const TSqlQuery &q, TSqlConnection &) { EXPECT_EQ(Column(q, "id_source"), (QVariantList{1LL})); }},
        {"ST_SourceExist_", {{"stream", "/music/kino/01.mp3"}}, 1},
        {"ST_BandsInTownSynch", {}, 2, -1,
         [](const TSqlQuery &q, TSqlConnection &) { EXPECT_EQ(Column(q, "name"), (QVariantList{"Local Band", "aria"})); }},
        {"ST_ConcertEdit",
         {{"title", "Кино"}, {"location", "Москва"}, {"date", "2026-02-02T19:00:00"}, {"region_lat", 55.7}, {"region_lng", 37.6},
          {"ticket_url", "http://t"}, {"id", 1}},
         -1, 1},
        {"ST_AlbumsSelect", {{"id_artist", 1}}, 1},
        {"ST_AlbumDel", {{"id_album", 3}}, -1, 1},
        {"ST_AlbumEdit", {{"title", "Группа крови (1988)"}, {"date", "1988-01-05"}, {"id_type", 1}, {"id", 1}}, -1, 1},

        // ConnectionDQThread
        {"DT_AlbumReleaseAdd",
         {{"id_album", 3}, {"title", "Hero"}, {"date", "2000"}, {"discid", "disc0004"}, {"mbid", "release-hero-2"}}, -1, 1},
        {"DT_TrackAdd",
         {{"id_album_release", 3}, {"number", "2"}, {"title", "Still Falls the Rain"}, {"time", 320}, {"recording_mbid", "rec-rain"}},
         -1, 1},
        {"DT_AlbumReleaseGetID", {{"id_album", 3}, {"mbid", "release-hero"}}, 1},
        {"DT_ArtistGetName", {{"id_artist", 2}}, 1},
        {"DT_DownloadSelect", {}, 3, -1,
         [](const TSqlQuery &q, TSqlConnection &) { EXPECT_EQ(Column(q, "id"), (QVariantList{1LL, 2LL, 3LL})); }},
        {"DT_DownloadDel", {{"id", 1}}, -1, 1},
        {"DT_GetAlbum", {{"id_album", 1}}, 1},
        {"DT_ConcertAdd",
         {{"id_artist", 1}, {"id_concert", 1002}, {"title", "Кино"}, {"location", "Санкт-Петербург"}, {"date", "2026-04-01T19:00:00"},
          {"region_lat", 59.93}, {"region_lng", 30.31}, {"ticket_url", "http://t/1002"}, {"sync_date", "2026-01-15"}},
         -1, 1},
        {"DT_ConcertGetID", {{"id_artist", 1}, {"id_concert", 1001}}, 1},
        {"DT_ArtistGetID", {{"mbid", "mbid-aria"}}, 1},
        {"DT_AlbumReleaseSelect", {{"id_album", 1}}, 1},
        {"DT_AlbumGetID", {{"id_artist", 2}, {"mbid_group", "group-hero"}}, 1},
        {"DT_AlbumAdd",
         {{"id_artist", 2}, {"title", "Генератор зла"}, {"date", "1998"}, {"id_type", 1}, {"mbid_group", "group-evil"}, {"sync_date", Null}},
         -1, 1},
        {"DT_DownloadAdd", {{"id_type", 1}, {"value", 4}}, -1, 1},
        {"DT_ArtistGetMBID", {{"id", 1}}, 1},
        // Кино's album 1 is queued as item 2: downloading, unless that is the item done now.
        {"DT_ArtistDownloadGet", {{"id_artist", 1}, {"mbid_artist", "mbid-kino"}, {"except_id", 0}}, 1, -1,
         [](const TSqlQuery &q, TSqlConnection &) { EXPECT_EQ(Column(q, "downloading"), (QVariantList{1LL})); }},
        {"DT_ArtistDownloadGet", {{"id_artist", 1}, {"mbid_artist", "mbid-kino"}, {"except_id", 2}}, 1, -1,
         [](const TSqlQuery &q, TSqlConnection &) { EXPECT_EQ(Column(q, "downloading"), (QVariantList{0LL})); }},
        {"DT_DownloadSelectArtist", {{"now", "2099-01-01T00:00:00"}, {"id_artist", 1}, {"mbid_artist", "mbid-kino"}}, 1, -1,
         [](const TSqlQuery &q, TSqlConnection &) { EXPECT_EQ(Column(q, "id"), (QVariantList{2LL})); }},

        // SearchThread
        {"SRT_ArtistSearch", {{"q", "%AR%"}}, 1},

        // RemoteCtrlThered
        {"RC_ArtistSelect", {}, 3, -1,
         [](const TSqlQuery &q, TSqlConnection &) { EXPECT_EQ(Column(q, "name"), (QVariantList{"aria", "Local Band", "Кино"})); }},
        {"RC_ArtistGetName", {{"id_artist", 2}}, 1},
        // Album 1 has a queued download; "d" is a flag here, not the download's id.
        {"RC_AlbumSelect", {{"id_artist", 1}}, 2, -1,
         [](const TSqlQuery &q, TSqlConnection &) {
             EXPECT_EQ(Column(q, "title"), (QVariantList{"Группа крови", "Звезда"}));
             EXPECT_EQ(Column(q, "d"), (QVariantList{1LL, 0LL}));
         }},
        // "name" and "mbid" are the artist's, "title" and "mbid_group" the album's.
        {"RC_GetAlbum", {{"id_album", 3}}, 1, -1,
         [](const TSqlQuery &q, TSqlConnection &) {
             EXPECT_EQ(Column(q, "name"), (QVariantList{"aria"}));
             EXPECT_EQ(Column(q, "mbid"), (QVariantList{"mbid-aria"}));
             EXPECT_EQ(Column(q, "title"), (QVariantList{"Hero"}));
             EXPECT_EQ(Column(q, "mbid_group"), (QVariantList{"group-hero"}));
         }},
        {"RC_AlbumReleaseSelect", {{"id_album", 1}}, 1},
        {"RC_TrackSelect", {{"id_album_release", 1}}, 2, -1,
         [](const TSqlQuery &q, TSqlConnection &) {
             EXPECT_EQ(Column(q, "title"), (QVariantList{"Группа крови", "Закрой за мной дверь"}));
             EXPECT_EQ(Column(q, "name"), (QVariantList{"Кино", "Кино"}));
             // Both tracks of release 1 carry Кино's name and artist id.
             EXPECT_EQ(Column(q, "ArtistID"), (QVariantList{1LL, 1LL}));
         }},
        {"RC_AlbumSetReleaseActive", {{"id_album_release_active", 2}, {"id_album", 2}}, -1, 1,
         [](const TSqlQuery &, TSqlConnection &db) { EXPECT_EQ(Count(db, "Album", "id=2 AND id_album_release_active=2"), 1); }},
    };
    return cases;
}

// Maps a query name's prefix to the connection role it should run on; names with no known prefix
// go to Main.
TDbRole RoleOfName(const QString &name)
{
    if (name.startsWith(QStringLiteral("ST_")))
        return TDbRole::Sync;
    if (name.startsWith(QStringLiteral("DT_")))
        return TDbRole::Download;
    if (name.startsWith(QStringLiteral("SRT_")))
        return TDbRole::Search;
    if (name.startsWith(QStringLiteral("RC_")))
        return TDbRole::RemoteCtrl;
    return TDbRole::Main;
}

// No SetUp: each case seeds the library in the test body.
class QueryCatalogueTest : public TLibraryFixture, public ::testing::TestWithParam<TQueryCase> {};

TEST_P(QueryCatalogueTest, RunsOnTheSmallLibrary)
{
    const TQueryCase &c = GetParam();
    FillSmallLibrary(Main());
    TSqlQuery query = FDb.Query(c.Name);
    // Compares addresses: the query must live on the very connection its prefix names.
    EXPECT_EQ(&query.Connection(), &FDb.Connection(RoleOfName(query.Name())));
    for (const auto &[name, value] : c.Params)
        query.Bind(QString::fromLatin1(name), value);
    query.Exec();
    // Only the counts a case sets are checked; -1 skips either.
    if (c.Rows >= 0) {
        EXPECT_EQ(query.RowCount(), c.Rows);
    }
    if (c.Changes >= 0) {
        EXPECT_EQ(query.RowsAffected(), c.Changes);
    }
    if (c.Check)
        c.Check(query, Main());
}

INSTANTIATE_TEST_SUITE_P(EveryNamedQuery, QueryCatalogueTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TQueryCase> &info) {
                             // A query may have several cases: the index keeps the names apart.
                             return std::string(info.param.Name) + "_" + std::to_string(info.index);
                         });

// Catalogue entries with empty text are skipped; every other query must appear in Cases() under
// exactly its name.
TEST(QueryCatalogueCoverage, EveryNamedQueryHasACase)
{
    QSet<QString> covered;
    for (const TQueryCase &c : Cases())
        covered << QString::fromLatin1(c.Name);
    for (const TNamedQuery &q : QueryCatalogue())
        if (q.Text[0] != '\0') {
            EXPECT_TRUE(covered.contains(QString::fromLatin1(q.Name))) << q.Name;
        }
}

// The plan of every statement of a text, one line per step.
QStringList QueryPlan(sqlite3 *db, const QByteArray &text)
{
    QStringList plan;
    const char *sql = text.constData();
    // Walks a text of one or more statements: sqlite3_prepare_v2 moves sql past the statement it
    // compiled, and the loop ends at the text's end.
    while (sql && *sql) {
        sqlite3_stmt *statement = nullptr;
        // A text that fails to compile yields a single "error:" step, which the plan test reports
        // as a failure.
        if (sqlite3_prepare_v2(db, sql, -1, &statement, &sql) != SQLITE_OK)
            return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db))};
        // Only whitespace or comments remained, so no statement was compiled.
        if (!statement)
            break;
        sqlite3_stmt *explain = nullptr;
        // Prefixes the compiled statement's own SQL with EXPLAIN QUERY PLAN; column 3 of its rows
        // is the step's detail text.
        sqlite3_prepare_v2(db, (QByteArray("EXPLAIN QUERY PLAN ") + sqlite3_sql(statement)).constData(), -1, &explain, nullptr);
        while (sqlite3_step(explain) == SQLITE_ROW)
            plan << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(explain, 3)));
        sqlite3_finalize(explain);
        // Both statements are finalised on every pass, so none stays open on the connection.
        sqlite3_finalize(statement);
    }
    return plan;
}

TEST(QueryPlanTest, NoNamedQueryReadsAWholeBigTableWhenItNeedsAFewRows)
{
    // Queries that read every artist by design.
    const QSet<QString> wholeTable = {QStringLiteral("ArtistSelect"), QStringLiteral("ST_MusicBrainzSynch"),
                                      QStringLiteral("ST_BandsInTownSynch"), QStringLiteral("SRT_ArtistSearch"),
                                      QStringLiteral("RC_ArtistSelect")};
    // A blank library without statistics: the plans follow from the schema and its indexes alone.
    TTempLibrary library;
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(library.Path().toUtf8().constData(), &db), SQLITE_OK);
    // Registers the program's SQL functions on this raw connection, without which queries calling
    // them would not compile.
    RegisterLibraryFunctions(db);
    for (const TNamedQuery &q : QueryCatalogue()) {
        if (q.Text[0] == '\0' || wholeTable.contains(QString::fromLatin1(q.Name)))
            continue;
        const QStringList plan = QueryPlan(db, QByteArray(q.Text));
        for (const QString &step : plan) {
            // A prefix match in any case, so "SCAN AlbumRelease" and "SCAN TrackSources" count as
            // big scans too.
            const bool bigScan = step.startsWith(QStringLiteral("SCAN Artist"), Qt::CaseInsensitive)
                || step.startsWith(QStringLiteral("SCAN Album"), Qt::CaseInsensitive)
                || step.startsWith(QStringLiteral("SCAN Track"), Qt::CaseInsensitive);
            // A plan error fails the test as well.
            EXPECT_FALSE(bigScan || step.startsWith(QStringLiteral("error")))
                << q.Name << ": " << plan.join(QStringLiteral("; ")).toStdString();
        }
    }
    sqlite3_close(db);
}

} // namespace
