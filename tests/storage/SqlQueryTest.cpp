/*
 * Checks TSqlQuery and TSqlConnection on an SQLite file in a temporary folder. The fixture opens a
 * connection that may create the file and makes table t, whose column a has no declared type and
 * whose column b is NOT NULL TEXT with a default. Each test builds queries on that connection,
 * binds names, calls Exec and reads results through RowsAffected, RowCount, Rows and Value. The
 * cases cover names shared by several statements, stored kinds, rollback of a failing text, lock
 * errors, schema changes, connection settings, a missing file and LOWER on non-Latin text.
 */
#include "StorageTestSupport.h"

#include "storage/DatabaseError.h"
#include "storage/SqlConnection.h"
#include "storage/SchemaUpgrade.h"
#include "storage/SqlQuery.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SqlQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Column a has no declared type, so it keeps each value in the kind it was bound with;
        // column b has text affinity, so a number written to it reads back as text.
        FConnection.ExecDirect(QStringLiteral("CREATE TABLE t (a, b TEXT NOT NULL DEFAULT 'x')"));
    }
    QTemporaryDir FDir;
    // Members are built in declaration order, so FDir exists before the connection takes a path
    // inside it; HelperOptions(true) lets the connection create the file, which does not exist
    // yet.
    TSqlConnection FConnection{QStringLiteral("test"), FDir.filePath(QStringLiteral("db")), HelperOptions(true)};
};

TEST_F(SqlQueryTest, ANameGetsOneValueInEveryStatementOfTheText)
{
    TSqlQuery query(FConnection, QStringLiteral("two"),
                    QStringLiteral("INSERT INTO t (a, b) VALUES (:x, :Y);\n/*second*/\nINSERT INTO t (a, b) VALUES (:y, :X);"));
    // Names match without regard to case and with or without the leading colon: X fills :x and :X,
    // and :y fills :y and :Y.
    query.Bind(QStringLiteral("X"), 7).Bind(QStringLiteral(":y"), QStringLiteral("seven")).Exec();
    // The count covers both statements, one row each, so 2.
    EXPECT_EQ(query.RowsAffected(), 2);
    TSqlQuery rows(FConnection, QStringLiteral("rows"), QStringLiteral("SELECT a, b FROM t ORDER BY rowid"));
    rows.Exec();
    ASSERT_EQ(rows.RowCount(), 2);
    // Row 1 takes a from :x (the integer 7) and b from :Y; row 2 takes a from :y and b from :X,
    // where text affinity turns 7 into the text 7.
    EXPECT_EQ(rows.Rows().Data[0], (QVariantList{7LL, QStringLiteral("seven")}));
    EXPECT_EQ(rows.Rows().Data[1], (QVariantList{QStringLiteral("seven"), QStringLiteral("7")}));
}

TEST_F(SqlQueryTest, BoundKindsAreStoredAsIntegersRealsAndTexts)
{
    struct TCase {
        QVariant Bound;
        const char *StoredType;
        QVariant ReadBack;
    };
    // Each case binds one value and gives the storage class typeof should report and what Value
    // should read back; booleans become 1 and 0, and a date is stored as ISO text.
    const TCase cases[] = {
        {QVariant(), "null", QVariant()},
        {QVariant(true), "integer", 1LL},
        {QVariant(false), "integer", 0LL},
        {QVariant(42), "integer", 42LL},
        {QVariant(Q_INT64_C(5000000000)), "integer", Q_INT64_C(5000000000)},
        {QVariant(37.6173), "real", 37.6173},
        {QVariant(QString()), "text", QString()}, // an empty text is not NULL
        {QVariant(QStringLiteral("Кино – «Звезда»")), "text", QStringLiteral("Кино – «Звезда»")},
        {QVariant(QDate(2026, 1, 5)), "text", QStringLiteral("2026-01-05")},
    };
    TSqlQuery query(FConnection, QStringLiteral("kind"), QStringLiteral("SELECT typeof(:v) AS kind, :v AS v"));
    for (const TCase &c : cases) {
        // One query object is rebound and run again in each round, so each round replaces the
        // previous value and result.
        query.Bind(QStringLiteral("v"), c.Bound).Exec();
        EXPECT_EQ(query.Value(QStringLiteral("kind")).toString(), QLatin1String(c.StoredType)) << c.Bound.typeName();
        // The column name in upper case shows that Value finds a column regardless of case.
        EXPECT_EQ(query.Value(QStringLiteral("V")), c.ReadBack) << c.Bound.typeName();
        // Null-ness is checked apart from the value, so an empty text read back as NULL, or the
        // reverse, fails on its own line.
        EXPECT_EQ(query.Value(QStringLiteral("v")).isNull(), c.ReadBack.isNull());
    }
}

TEST_F(SqlQueryTest, AFailedStatementUndoesTheEarlierStatementsOfItsText)
{
    // The second statement leaves :missing unbound, so it writes NULL into b and breaks its NOT
    // NULL rule after the first statement has already inserted a row.
    TSqlQuery query(FConnection, QStringLiteral("pair"),
                    QStringLiteral("INSERT INTO t (a) VALUES (1);\nINSERT INTO t (a, b) VALUES (2, :missing);"));
    try {
        query.Exec();
        FAIL() << "NOT NULL not enforced";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("NOT NULL constraint failed: t.b"));
        EXPECT_FALSE(e.IsLocked());
    }
    // No rows are left: the row from the first statement was undone along with the failed one.
    EXPECT_EQ(Count(FConnection, QStringLiteral("t")), 0);
    query.Bind(QStringLiteral("missing"), QStringLiteral("now")).Exec(); // the cached statements run again
    EXPECT_EQ(Count(FConnection, QStringLiteral("t")), 2);
}

TEST_F(SqlQueryTest, ABusyDatabaseIsToldApartFromOtherErrors)
{
    TSqlConnection other(QStringLiteral("other"), FConnection.Path(), HelperOptions());
    // BEGIN IMMEDIATE takes the write lock and holds it, since the transaction stays open until
    // the COMMIT below.
    other.ExecDirect(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO t (a) VALUES (1)"));
    TSqlQuery insert(FConnection, QStringLiteral("insert"), QStringLiteral("INSERT INTO t (a) VALUES (2)"));
    try {
        // The insert cannot get the lock, so Exec throws an error that IsLocked marks as a busy
        // database.
        insert.Exec();
        FAIL() << "no lock met";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.IsLocked());
        EXPECT_EQ(e.Message(), QStringLiteral("database is locked"));
    }
    other.ExecDirect(QStringLiteral("COMMIT"));

    // Only Exec is inside the try, so the constructor must accept text SQLite cannot parse and
    // leave the error to Exec.
    TSqlQuery broken(FConnection, QStringLiteral("broken"), QStringLiteral("SELEC 1"));
    try {
        broken.Exec();
        FAIL() << "syntax error not reported";
    } catch (const EDatabaseError &e) {
        EXPECT_FALSE(e.IsLocked());
        EXPECT_EQ(e.Message(), QStringLiteral("near \"SELEC\": syntax error"));
    }
}

TEST_F(SqlQueryTest, ACachedStatementFollowsASchemaChange)
{
    FConnection.ExecDirect(QStringLiteral("INSERT INTO t (a) VALUES (1)"));
    TSqlQuery all(FConnection, QStringLiteral("all"), QStringLiteral("SELECT * FROM t"));
    all.Exec();
    EXPECT_EQ(all.Rows().Columns, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Adding a column changes the schema under the statement already prepared for all.
    FConnection.ExecDirect(QStringLiteral("ALTER TABLE t ADD COLUMN c DEFAULT 3"));
    // The same query must now report three columns, and the existing row reads the new column's
    // default, 3.
    all.Exec();
    EXPECT_EQ(all.Rows().Columns, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(all.Value(QStringLiteral("c")).toInt(), 3);
}

// A connection with default options on a copy of the blank library must turn on foreign keys, WAL
// journaling and a 100 ms busy timeout, and the library must carry the current schema revision.
TEST(SqlConnectionTest, EveryConnectionEnforcesReferencesUsesWalAndReadsDoubleQuotedLiterals)
{
    TTempLibrary library;
    TSqlConnection connection(QStringLiteral("FDConnection1"), library.Path());
    const struct {
        const char *Sql;
        QVariant Expected;
    } checks[] = {
        {"PRAGMA foreign_keys", 1LL},
        {"PRAGMA journal_mode", QStringLiteral("wal")},
        {"PRAGMA busy_timeout", 100LL},
        {"SELECT value FROM Settings WHERE key=\"DB_REV\"", QString::number(CurrentSchemaRevision)},
    };
    // The DB_REV key is in double quotes; as no column has that name, SQLite reads it as a string
    // literal, which the connection must allow.
    for (const auto &check : checks)
        EXPECT_EQ(Scalar(connection, QString::fromLatin1(check.Sql)), check.Expected) << check.Sql;
}

TEST(SqlConnectionTest, AMissingFileIsNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data"));
    TSqlConnection connection(QStringLiteral("FDConnection1"), path);
    // Default options do not create files: Open on a path that does not exist throws and leaves no
    // file behind.
    EXPECT_THROW(connection.Open(), EDatabaseError);
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace

TEST_F(SqlQueryTest, LowerFoldsEveryAlphabetAndServesItsIndex)
{
    const struct {
        const char *Text;
        const char *Lower;
    } cases[] = {
        {"ЗЕМФИРА", "земфира"}, {"Ёлка", "ёлка"}, {"AC/DC", "ac/dc"}, {"Mötley CRÜE", "mötley crüe"}, {"", ""},
    };
    // Cyrillic, Cyrillic with Ё, Latin with umlauts and plain ASCII all fold to lower case; the
    // empty text stays empty.
    TSqlQuery lower(FConnection, QStringLiteral("lower"), QStringLiteral("SELECT LOWER(:t) AS l"));
    for (const auto &c : cases) {
        lower.Bind(QStringLiteral("t"), QString::fromUtf8(c.Text)).Exec();
        EXPECT_EQ(lower.Value(QStringLiteral("l")).toString(), QString::fromUtf8(c.Lower)) << c.Text;
    }

    // SQLite accepts a function in an index expression only if it is deterministic, so creating
    // this index checks that the LOWER in use is marked so.
    FConnection.ExecDirect(QStringLiteral("CREATE INDEX t_lower ON t (LOWER(a))"));
    FConnection.ExecDirect(QStringLiteral("INSERT INTO t (a) VALUES ('Земфира'), ('Кино')"));
    TSqlQuery find(FConnection, QStringLiteral("find"), QStringLiteral("SELECT a FROM t WHERE LOWER(a)=LOWER(:a)"));
    // The upper-case search text finds the mixed-case row and not the other one.
    find.Bind(QStringLiteral("a"), QStringLiteral("ЗЕМФИРА")).Exec();
    ASSERT_EQ(find.RowCount(), 1);
    EXPECT_EQ(find.Value(QStringLiteral("a")).toString(), QStringLiteral("Земфира"));
}
