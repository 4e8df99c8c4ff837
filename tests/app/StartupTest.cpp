// Runs the real program in a temporary data folder and checks what it leaves behind.
#include "app/SingleInstance.h"
#include "support/Endpoints.h"

#include "storage/SchemaUpgrade.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <sqlite3.h>

namespace {

// The program binary and its blank database both come from the program folder fixed at build time.
const QString kProgram = QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/tunelark");
const QString kBlank = QStringLiteral(TUNELARK_TEST_PROGRAM_DIR "/Resources/db_blank");

// Runs the real program as a child process with its own data folder, loopback-only endpoints and
// an offscreen display; the destructor kills a run that is still alive, so a failed assertion
// leaves no process behind.
class TProgramRun {
public:
    explicit TProgramRun(const QString &dataFolder) : FDataFolder(dataFolder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TUNELARK_DATA_DIR", dataFolder);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TUNELARK_NONINTERACTIVE", "1");
        // The workers start at once: their web requests must meet a closed loopback port, never the internet.
        FEndpoints.open();
        for (const QString &name : EndpointNames())
            FEndpoints.write((name + "=http://127.0.0.1:1\n").toUtf8());
        // Flushed so the child reads the whole file; the temporary file stays on disk as long as
        // this object lives.
        FEndpoints.flush();
        env.insert("TUNELARK_ENDPOINTS", FEndpoints.fileName());
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    ~TProgramRun()
    {
        // A kill logs no close, so tests that check the log end the program with Signal first.
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    void Start(const QStringList &args = {}) { FProcess.start(kProgram, args); }
    // Ready once the main window exists and answers later instances.
    bool WaitReady(int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        // Tries the single-instance socket for this data folder; it stops early once the process
        // has exited, so a crashed start fails quickly instead of waiting the full time.
        while (timer.elapsed() < timeoutMs && FProcess.state() != QProcess::NotRunning) {
            QLocalSocket socket;
            socket.connectToServer(TSingleInstance::ServerNameFor(FDataFolder));
            if (socket.waitForConnected(200))
                return true;
            // A refused connection returns at once, so this pause keeps the loop from spinning
            // while the server is not up yet.
            QThread::msleep(50);
        }
        return false;
    }
    // Standard error is kept for Errors() instead of being passed through.
    void SeparateErrors() { FProcess.setProcessChannelMode(QProcess::ForwardedOutputChannel); }
    // Holds data only if SeparateErrors was called before Start; otherwise standard error is
    // forwarded and this returns an empty string.
    QString Errors() { return QString::fromUtf8(FProcess.readAllStandardError()); }
    // Sends the signal straight to the child's pid to exercise the program's own SIGTERM and
    // SIGINT handling.
    bool Signal(int sig) { return ::kill(static_cast<pid_t>(FProcess.processId()), sig) == 0; }
    bool WaitFinished(int timeoutMs = 20000) { return FProcess.waitForFinished(timeoutMs); }
    // A crash or kill counts as -1, so a run that died by a signal can never match an expected 0
    // or 1.
    int ExitCode() const { return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1; }

private:
    QString FDataFolder;
    QTemporaryFile FEndpoints;
    QProcess FProcess;
};

// A missing log gives an empty list; the empty piece after a trailing newline is dropped, so
// last() is the final real line.
QStringList LogLines(const QString &dataFolder)
{
    QFile file(dataFolder + "/Tunelark.log");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int CountEndingWith(const QStringList &lines, const QString &text)
{
    // Matches line endings because each log line carries a prefix before its message, and the
    // tests ignore that prefix.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.endsWith(text); }));
}

// Runs one statement on a database file; returns the first column of the first row.
QString Sql(const QString &file, const QString &statement)
{
    sqlite3 *db = nullptr;
    QString result;
    if (sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            // A statement that returns no row, such as INSERT or UPDATE, and a NULL value both
            // give an empty string; errors are not reported.
            if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
                result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
        }
    }
    // Runs on every path, because sqlite3_open can return a handle even when it fails, and closing
    // a null handle does nothing.
    sqlite3_close(db);
    return result;
}

// Copies the blank database into the folder, makes it owner-writable, then runs the statements in
// order, each on a fresh connection; it returns the database path.
QString PrepareDatabase(const QString &dataFolder, const QStringList &statements)
{
    QDir().mkpath(dataFolder);
    const QString file = dataFolder + "/data";
    QFile::copy(kBlank, file);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    for (const QString &s : statements)
        Sql(file, s);
    return file;
}

} // namespace

TEST(Startup, FirstRunPreparesTheDataFolderAndClosesNormallyOnSigterm)
{
    QTemporaryDir root;
    // This folder and its parent do not exist yet, so the program must create the whole path
    // itself.
    const QString data = root.path() + "/deep/Tunelark";
    TProgramRun run(data);
    run.Start();
    ASSERT_TRUE(run.WaitReady());

    EXPECT_TRUE(QFileInfo(data + "/image/artist").isDir());
    EXPECT_TRUE(QFileInfo(data + "/image/album").isDir());
    // A fresh database is brought up to the schema revision this build expects.
    EXPECT_EQ(Sql(data + "/data", "SELECT value FROM Settings WHERE key='DB_REV'"), QString::number(CurrentSchemaRevision));

    // SIGTERM must close the program in order, with exit code 0 and a final close line in the log.
    ASSERT_TRUE(run.Signal(SIGTERM));
    ASSERT_TRUE(run.WaitFinished());
    EXPECT_EQ(run.ExitCode(), 0);
    const QStringList log = LogLines(data);
    ASSERT_GE(log.size(), 2) << log.join('\n').toStdString();
    EXPECT_TRUE(log.first().endsWith(" Start application"));
    EXPECT_TRUE(log.last().endsWith(" Close application"));
    // A single start line shows that the log belongs to this one run.
    EXPECT_EQ(CountEndingWith(log, " Start application"), 1);
    EXPECT_EQ(Sql(data + "/data", "SELECT value FROM Settings WHERE key='MainFormState'"), "0");
    // 900 is below the window's minimum width.
    EXPECT_EQ(Sql(data + "/data", "SELECT value FROM Settings WHERE key='MainFormWidth'"), "970");
    EXPECT_EQ(Sql(data + "/data", "SELECT value FROM Settings WHERE key='MainFormHeight'"), "700");
}

TEST(Startup, StoredSizeIsRestoredAndSigintStoresIt)
{
    QTemporaryDir root;
    const QString data = root.path();
    PrepareDatabase(data, {"INSERT INTO Settings (key, value) VALUES ('MainFormWidth', 1111)",
                           "INSERT INTO Settings (key, value) VALUES ('MainFormHeight', 777)"});
    TProgramRun run(data);
    run.Start();
    ASSERT_TRUE(run.WaitReady());
    ASSERT_TRUE(run.Signal(SIGINT));
    ASSERT_TRUE(run.WaitFinished());
    // The stored size is restored, and SIGINT writes it back on close just as SIGTERM does.
    EXPECT_EQ(Sql(data + "/data", "SELECT value FROM Settings WHERE key='MainFormWidth'"), "1111");
    EXPECT_EQ(Sql(data + "/data", "SELECT value FROM Settings WHERE key='MainFormHeight'"), "777");
    EXPECT_EQ(CountEndingWith(LogLines(data), " Close application"), 1);
}

TEST(Startup, MaximisedWindowKeepsItsNormalSize)
{
    QTemporaryDir root;
    const QString data = root.path();
    PrepareDatabase(data, {"INSERT INTO Settings (key, value) VALUES ('MainFormWidth', 1001)",
                           "INSERT INTO Settings (key, value) VALUES ('MainFormHeight', 701)",
                           "INSERT INTO Settings (key, value) VALUES ('MainFormState', 2)"});
    TProgramRun run(data);
    run.Start();
    ASSERT_TRUE(run.WaitReady());
    ASSERT_TRUE(run.Signal(SIGTERM));
    ASSERT_TRUE(run.WaitFinished());
    // The state stored as 2 is kept, and the width and height come back as stored, not as the size
    // the window had while in that state.
    EXPECT_EQ(Sql(data + "/data", "SELECT value FROM Settings WHERE key='MainFormState'"), "2");
    EXPECT_EQ(Sql(data + "/data", "SELECT value FROM Settings WHERE key='MainFormWidth'"), "1001");
    EXPECT_EQ(Sql(data + "/data", "SELECT value FROM Settings WHERE key='MainFormHeight'"), "701");
}

TEST(Startup, SecondInstanceExitsWithoutLogging)
{
    QTemporaryDir root;
    const QString data = root.path();
    TProgramRun first(data);
    first.Start();
    ASSERT_TRUE(first.WaitReady());

    TProgramRun second(data);
    second.Start();
    // The second run must exit on its own with code 0; it is never expected to answer WaitReady.
    ASSERT_TRUE(second.WaitFinished());
    EXPECT_EQ(second.ExitCode(), 0);

    ASSERT_TRUE(first.Signal(SIGTERM));
    ASSERT_TRUE(first.WaitFinished());
    const QStringList log = LogLines(data);
    // Only the first run writes to the log: one start line and one close line in all.
    EXPECT_EQ(CountEndingWith(log, " Start application"), 1);
    EXPECT_EQ(CountEndingWith(log, " Close application"), 1);
}

TEST(Startup, UnusableDatabaseEndsTheProgramWithItsLogLine)
{
    struct TCase {
        QByteArray rev;
        QString logLine;
    };
    // One case has a revision one newer than this build's and the other has a non-numeric value;
    // each must stop the program with its own log line.
    const TCase cases[] = {
        {QByteArray::number(CurrentSchemaRevision + 1), "Failed to update database. Еrror: Database has a newer version than application. Application must be updated"},
        {"abc", "Failed to update database. Еrror: DB_REV value not found in database"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.rev.constData());
        QTemporaryDir root;
        const QString data = root.path();
        PrepareDatabase(data, {QString("UPDATE Settings SET value='%1' WHERE key='DB_REV'").arg(QString::fromLatin1(c.rev))});
        TProgramRun run(data);
        run.Start();
        ASSERT_TRUE(run.WaitFinished());
        EXPECT_EQ(run.ExitCode(), 1); // a failed start says so
        const QStringList log = LogLines(data);
        // The log holds exactly two lines: the start line and the error line.
        ASSERT_EQ(log.size(), 2) << log.join('\n').toStdString();
        EXPECT_TRUE(log[1].endsWith(" " + c.logLine)) << log[1].toStdString();
    }
}

TEST(Startup, AnUpgradeStoppedBetweenItsMovesKeepsTheLibrary)
{
    // As a kill leaves it: the old file moved to its backup, the upgraded copy not yet in its place.
    QTemporaryDir root;
    const QString data = root.path();
    // The artist row lets the test check that the library data itself survives the recovery.
    PrepareDatabase(data, {"INSERT INTO Artist (name, mbid) VALUES ('Кино', 'mbid-kino')"});
    // data.new stands for the upgraded copy and data.rev4, set back to revision 4, for the backup;
    // no file named data remains.
    ASSERT_TRUE(QFile::rename(data + "/data", data + "/data.new"));
    ASSERT_TRUE(QFile::copy(data + "/data.new", data + "/data.rev4"));
    Sql(data + "/data.rev4", "UPDATE Settings SET value='4' WHERE key='DB_REV'");

    TProgramRun run(data);
    run.Start();
    ASSERT_TRUE(run.WaitReady());
    ASSERT_TRUE(run.Signal(SIGTERM));
    ASSERT_TRUE(run.WaitFinished());
    // The program takes data.new as the database and moves it into place as data, leaving the
    // backup untouched.
    EXPECT_EQ(Sql(data + "/data", "SELECT name FROM Artist"), "Кино");
    EXPECT_FALSE(QFile::exists(data + "/data.new"));
    EXPECT_TRUE(QFile::exists(data + "/data.rev4"));
    const QStringList log = LogLines(data);
    EXPECT_EQ(CountEndingWith(log, " Database upgrade was interrupted: the upgraded copy " + data + "/data.new is the database now"), 1)
        << log.join('\n').toStdString();
}

TEST(Startup, RegistrationArgumentIsRecognisedOnlyInExactCase)
{
    QTemporaryDir root;
    const QString data = root.path();
    {
        TProgramRun run(data);
        // The exact argument makes the program exit with 0 straight away, without writing a log.
        run.Start({"FileAssocReg"});
        ASSERT_TRUE(run.WaitFinished());
        EXPECT_EQ(run.ExitCode(), 0);
        EXPECT_TRUE(LogLines(data).isEmpty());
    }
    TProgramRun run(data);
    // A differently cased argument is treated as ordinary: the program starts and logs as usual.
    run.Start({"fileassocreg"});
    ASSERT_TRUE(run.WaitReady());
    ASSERT_TRUE(run.Signal(SIGTERM));
    ASSERT_TRUE(run.WaitFinished());
    EXPECT_EQ(CountEndingWith(LogLines(data), " Start application"), 1);
}


TEST(StartupFailure, ALockedLibraryIsWaitedForThenReportedWithANonZeroExit)
{
    QTemporaryDir root;
    const QString data = root.path();
    const QString file = PrepareDatabase(data, {});
    // Another process holds the library locked for itself (as a database browser writing to it does).
    QProcess holder;
    // Keeps an exclusive WAL write transaction open and never commits it, for up to 120 s; it
    // prints "locked" once the lock is held, so the program starts only after that.
    holder.start("python3", {"-c", "import sqlite3, sys, time\n"
                                   "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                   "db.execute('PRAGMA journal_mode=WAL')\n"
                                   "db.execute('PRAGMA locking_mode=EXCLUSIVE')\n"
                                   "db.execute('BEGIN EXCLUSIVE')\n"
                                   "db.execute(\"INSERT INTO Settings (key, value) VALUES ('held', 1)\")\n"
                                   "print('locked', flush=True)\n"
                                   "time.sleep(120)\n",
                             file});
    // If python3 is missing or the lock cannot be taken, the test fails here and the program is
    // never started.
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readAll().trimmed(), "locked");

    TProgramRun run(data);
    run.SeparateErrors();
    run.Start();
    // The program retries while the lock is held; the holder is killed only after the program has
    // given up.
    ASSERT_TRUE(run.WaitFinished(60000));
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(run.ExitCode(), 1); // no SIGABRT, no silent 0
    const QStringList log = LogLines(data);
    // At least one waiting line shows the retries, the last line shows the final failure, and the
    // same message also reaches standard error.
    EXPECT_GE(CountEndingWith(log, "database is locked, waiting"), 1) << log.join('\n').toStdString();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().endsWith("Еrror: database is locked")) << log.last().toStdString();
    EXPECT_TRUE(run.Errors().contains("database is locked")) << run.Errors().toStdString();
}

TEST(StartupFailure, AnUnwritableDataFolderIsReportedNotTakenForAnotherInstance)
{
    QTemporaryDir root;
    // The data folder cannot be made: a file stands where its parent should be.
    QFile blocker(root.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of the data folder is a regular file, so the folder cannot be created.
    const QString data = root.filePath("blocker/Tunelark");
    TProgramRun run(data);
    run.SeparateErrors();
    run.Start();
    ASSERT_TRUE(run.WaitFinished());
    EXPECT_EQ(run.ExitCode(), 1);
    // The folder failure must give exit code 1 and a message, unlike the exit with 0 of a second
    // instance.
    EXPECT_TRUE(run.Errors().contains("Data folder " + data + "/ is not writable")) << run.Errors().toStdString();
}

TEST(StartupFailure, TheDataFolderAndItsFilesAreTheOwnersOnly)
{
    QTemporaryDir root;
    const QString data = root.path() + "/Tunelark";
    // An older version left them readable by everybody.
    PrepareDatabase(data, {});
    // Read access for group and others on both the database file and the folder.
    QFile::setPermissions(data + "/data", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                    | QFile::ReadOther | QFile::ExeOther);
    TProgramRun run(data);
    run.Start();
    ASSERT_TRUE(run.WaitReady());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // The empty name stands for the folder itself; the -wal, -shm and log files are checked while
    // the program is still running.
    for (const QString &name : {QString(), QString("/data"), QString("/data-wal"), QString("/data-shm"), QString("/Tunelark.log")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QFile::exists(data + name));
        // No group or other permission bit may remain on the folder or on any of its files.
        EXPECT_EQ(QFile::permissions(data + name) & others, QFile::Permissions());
    }
    ASSERT_TRUE(run.Signal(SIGTERM));
    ASSERT_TRUE(run.WaitFinished());
    EXPECT_EQ(run.ExitCode(), 0);
}
