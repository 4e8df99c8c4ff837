/*
 * Checks ExecSQLWaitIfLocked with three worker writes, two of which insert into two tables. While
 * another connection holds the write lock it waits 5000 ms between attempts on the fixture's
 * clock, logs one line per failed attempt and retries until the write lands once; any other error
 * is raised at once with the first table's row rolled back; a lock that never clears ends in
 * EError once LockWaitLimitMs has passed. Each test sets FClock.OnSleep to act between attempts,
 * since the waits go through that hook.
 */
#include "StorageTestSupport.h"

#include "storage/DatabaseError.h"
#include "storage/ExecSQLWaitIfLocked.h"
#include "storage/SqlQuery.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A worker's write and what must be in the library once, after it landed.
struct TWriteCase {
    const char *Name;
    // Parameters bound by name before the write runs.
    std::vector<std::pair<const char *, QVariant>> Params;
    std::vector<std::pair<const char *, const char *>> Landed; // table, condition: exactly one row each
};

// A function-local static, so the suite instantiation reads one vector built once.
const std::vector<TWriteCase> &WriteCases()
{
    static const std::vector<TWriteCase> cases = {
        {"ST_DownloadAddLastFM", {{"id_type", 3}, {"value", "mbid-new"}}, {{"Download", "value='mbid-new'"}}},
        {"ST_AlbumAndAlbumReleaseAdd",
         {{"id_artist", 3}, {"title", "Demo"}, {"date", "2020"}},
         {{"Album", "title='Demo'"}, {"AlbumRelease", "title='Demo' AND id_album=(SELECT id FROM Album WHERE title='Demo')"}}},
        {"ST_TrackAndTrackSourceAdd",
         {{"id_album_release", 2}, {"number", "2"}, {"title", "Кукушка"}, {"time", 400}, {"source_name", "Кино - Кукушка"},
          {"id_source_from", 7}, {"stream", "/music/kino/cuckoo.mp3"}},
         {{"Track", "title='Кукушка'"},
          {"TrackSources", "stream='/music/kino/cuckoo.mp3' AND id_track=(SELECT id FROM Track WHERE title='Кукушка')"}}},
    };
    return cases;
}

class LockRetryTest : public TLibraryFixture, public ::testing::TestWithParam<TWriteCase> {
protected:
    void SetUp() override { FillSmallLibrary(Main()); }

    TSqlQuery Write()
    {
        // FDb.Query hands out the named query on its worker connection; parameters are bound but
        // the query is not run, which is left to ExecSQLWaitIfLocked.
        TSqlQuery query = FDb.Query(GetParam().Name);
        for (const auto &[name, value] : GetParam().Params)
            query.Bind(QString::fromLatin1(name), value);
        return query;
    }

    // Every Landed condition must match exactly one row: none means the write was lost, two that a
    // retry wrote it again.
    void ExpectLandedOnce()
    {
        for (const auto &[table, where] : GetParam().Landed)
            EXPECT_EQ(Count(Main(), QString::fromLatin1(table), QString::fromUtf8(where)), 1) << table << " " << where;
    }
};

TEST_P(LockRetryTest, AWriteWaitsOutALockAndLandsOnce)
{
    TLogCapture log;
    TSqlConnection other(QStringLiteral("other"), FLibrary.Path(), HelperOptions());
    // BEGIN IMMEDIATE with an uncommitted insert keeps the write lock held by the other
    // connection.
    other.ExecDirect(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO Bio (id_artist, bio) VALUES (2, 'held')"));
    QList<qint64> waits;
    // Stands in for the real wait; committing during the third wait lets the fourth attempt
    // succeed.
    FClock.OnSleep = [&](qint64 ms) {
        waits << ms;
        if (waits.size() == 3) // the lock clears during the third wait
            other.ExecDirect(QStringLiteral("COMMIT"));
    };

    TSqlQuery write = Write();
    ExecSQLWaitIfLocked(write);

    // Three failed attempts, each followed by one 5000 ms wait.
    EXPECT_EQ(waits, (QList<qint64>{5000, 5000, 5000}));
    const QString line = QStringLiteral("ExecSQLWaitIfLocked ") + QString::fromLatin1(GetParam().Name)
        + QStringLiteral(" error: database is locked");
    // One identical log line per failed attempt, naming the query and SQLite's message.
    EXPECT_EQ(log.Messages(), (QStringList{line, line, line}));
    ExpectLandedOnce();
    // The held row is committed as well: the retries did not disturb the other connection's
    // transaction.
    EXPECT_EQ(Count(Main(), QStringLiteral("Bio"), QStringLiteral("bio='held'")), 1);
}

INSTANTIATE_TEST_SUITE_P(WorkerWrites, LockRetryTest, ::testing::ValuesIn(WriteCases()),
                         [](const ::testing::TestParamInfo<TWriteCase> &info) { return std::string(info.param.Name); });

class WorkerWriteTest : public TLibraryFixture, public ::testing::Test {
protected:
    void SetUp() override { FillSmallLibrary(Main()); }
};

TEST_F(WorkerWriteTest, AnotherErrorIsRaisedAtOnceAndTheTrackGoesBackWithItsSource)
{
    // The track insert succeeds and the source insert then fails, so this checks that the whole
    // write is undone.
    TSqlQuery write = FDb.Query("ST_TrackAndTrackSourceAdd");
    write.Bind(QStringLiteral("id_album_release"), 2)
        .Bind(QStringLiteral("number"), QStringLiteral("3"))
        .Bind(QStringLiteral("title"), QStringLiteral("Пачка сигарет"))
        .Bind(QStringLiteral("time"), 260)
        .Bind(QStringLiteral("id_source_from"), 7)
        .Bind(QStringLiteral("stream"), QStringLiteral("/music/kino/pack.mp3")); // no source_name: NOT NULL fails
    int waits = 0;
    // Counts waits only; an error other than a lock must cause none.
    FClock.OnSleep = [&](qint64) { ++waits; };
    try {
        ExecSQLWaitIfLocked(write);
        FAIL() << "a source without a name was stored";
    } catch (const EError &e) {
        // The EError carries SQLite's message unchanged.
        EXPECT_EQ(e.Message(), QStringLiteral("NOT NULL constraint failed: TrackSources.source_name"));
    }
    EXPECT_EQ(waits, 0);
    // The track row of the first statement went back with its source.
    EXPECT_EQ(Count(Main(), QStringLiteral("Track"), QStringLiteral("title='Пачка сигарет'")), 0);
}

TEST_F(WorkerWriteTest, ALockThatNeverClearsFailsTheWriteAfterTenMinutes)
{
    TLogCapture log;
    TSqlConnection other(QStringLiteral("other"), FLibrary.Path(), HelperOptions());
    other.ExecDirect(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO Bio (id_artist, bio) VALUES (2, 'held')"));
    // Each wait of 5 s is made to last a minute, so that ten minutes pass in ten rounds.
    int waits = 0;
    // The cap of 20 ends a retry loop that never stops: the runtime_error escapes the EError
    // handler and fails the test instead of hanging it.
    FClock.OnSleep = [&](qint64 ms) {
        if (++waits > 20)
            throw std::runtime_error("still waiting after twenty minutes");
        // Together with the requested ms this makes each wait one minute.
        FClock.Advance(60000 - ms);
    };
    const qint64 start = FClock.MonotonicMs();
    TSqlQuery write = FDb.Query("ST_DownloadAddLastFM");
    write.Bind(QStringLiteral("id_type"), 3).Bind(QStringLiteral("value"), QStringLiteral("mbid-stuck"));
    try {
        ExecSQLWaitIfLocked(write);
        FAIL() << "the write landed under a lock";
    } catch (const EError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("database is locked"));
    }
    EXPECT_EQ(LockWaitLimitMs, 10 * 60 * 1000);
    // Ten one-minute waits reach the limit of 600000 ms exactly, and the wait count shows none
    // beyond it.
    EXPECT_EQ(FClock.MonotonicMs() - start, LockWaitLimitMs);
    EXPECT_EQ(waits, 10);
    // Each wait is preceded by one logged failed attempt.
    EXPECT_EQ(log.Messages().size(), 10);
    other.ExecDirect(QStringLiteral("COMMIT"));
    // Once the lock is gone nothing of the failed write is in the table.
    EXPECT_EQ(Count(Main(), QStringLiteral("Download"), QStringLiteral("value='mbid-stuck'")), 0);
}

} // namespace
