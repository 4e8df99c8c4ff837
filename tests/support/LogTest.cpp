/*
 * Tests for the log. Each fixture points the log at a file in a fresh temporary folder and
 * restores the previous file in TearDown. Lines() reads the file back split on '\n', and Message()
 * strips the date and time from an entry. The tests cover concurrent writers, trimming, empty
 * lines, paths that cannot be opened, collapsing of repeated lines under a manual clock, and
 * moving a full log to a single ".1" file.
 */
#include "common/ManualClock.h"
#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The current log file is saved before switching, so TearDown can put it back.
        FOld = LogFile();
        FPath = FDir.filePath("Tunelark.log");
        SetLogFile(FPath);
    }
    void TearDown() override { SetLogFile(FOld); }

    QStringList Lines() const
    {
        QFile file(FPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        // Only the piece after the final line end is dropped, so an empty line written in the
        // middle stays.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast(); // after the last line end
        return lines;
    }

    // The message part of an entry: the text after the local date and the time.
    static QString Message(const QString &line)
    {
        // An entry starts with a non-blank, has a time written as H:MM:SS or HH:MM:SS followed by
        // a blank, and the rest is the message. A line that does not match yields a marker showing
        // the line, so a comparison fails visibly.
        static const QRegularExpression entry("^\\S.* \\d{1,2}:\\d\\d:\\d\\d (.*)$");
        const auto match = entry.match(line);
        return match.hasMatch() ? match.captured(1) : QStringLiteral("<not an entry: %1>").arg(line);
    }

    QTemporaryDir FDir;
    QString FPath;
    QString FOld;
};

TEST_F(LogTest, ConcurrentWritersLoseAndInterleaveNothing)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 1500;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        // 4 threads × 1500 = 6000 entries, each with a 40-character tail, so that unserialized
        // writes would likely tear lines.
        writers.emplace_back([t] {
            for (int i = 0; i < PerThread; ++i)
                WriteLog(QStringLiteral("worker %1 entry %2 %3").arg(t).arg(i).arg(QString(40, 'x')));
        });
    }
    for (auto &w : writers)
        w.join();

    const QStringList lines = Lines();
    // The count catches lost or merged entries, and the set of messages catches torn ones.
    ASSERT_EQ(lines.size(), Threads * PerThread);
    QSet<QString> seen;
    for (const QString &line : lines)
        seen.insert(Message(line));
    for (int t = 0; t < Threads; ++t) {
        for (int i = 0; i < PerThread; ++i)
            ASSERT_TRUE(seen.contains(QStringLiteral("worker %1 entry %2 %3").arg(t).arg(i).arg(QString(40, 'x'))))
                << t << " " << i;
    }
}

TEST_F(LogTest, TrimsControlsAndBlanksAtBothEnds)
{
    const struct {
        QString Text;
        QString Expected;
    } cases[] = {
        {"  two blanks  ", "two blanks"},
        {QString("\t\x01 tagged\x1f\r\n"), "tagged"},
        {"inner   blanks stay", "inner   blanks stay"},
        {"Ошибка: нет связи", "Ошибка: нет связи"},
    };
    for (const auto &c : cases)
        WriteLog(c.Text);
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), int(std::size(cases)));
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].Text.toStdString());
        EXPECT_EQ(Message(lines.at(i)), cases[i].Expected);
    }
}

TEST_F(LogTest, EmptyMessageWritesAnEmptyLine)
{
    WriteLog("before");
    WriteLog("");
    WriteLog("after");
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(Message(lines.at(0)), "before");
    // An empty message is written as a bare line end with no date or time.
    EXPECT_EQ(lines.at(1), "");
    EXPECT_EQ(Message(lines.at(2)), "after");
}

TEST_F(LogTest, UnwritableLogNeverRaises)
{
    // A path below a regular file, and a folder in place of the file: neither can be opened.
    QFile blocker(FDir.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path below a regular file and a path naming the folder itself: neither can be opened as a
    // log file.
    const QString paths[] = {FDir.filePath("plain-file/Tunelark.log"), FDir.path()};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_NO_THROW(SetLogFile(path));
        EXPECT_NO_THROW(WriteLog("lost entry"));
    }
}

TEST_F(LogTest, ALineRepeatedWithinASecondIsWrittenOnceWithItsCount)
{
    TManualClock clock;
    // With the manual clock in scope, time here moves only by Advance calls, so the repeat window
    // can be hit exactly.
    TClockScope scope(clock);
    const struct {
        const char *What;
        std::function<void()> Write;
        QStringList Expected;
    } cases[] = {
        {"a flood, then another line",
         [] {
             // All 20000 writes happen at the same instant. The first is written, the other 19999
             // are counted, and the count is emitted when a different line arrives.
             for (int i = 0; i < 20000; ++i)
                 WriteLog("Remote control: refused a request");
             WriteLog("other");
         },
         {"Remote control: refused a request", "The entry above was repeated 19999 more times", "other"}},
        {"the same line a second apart is written each time",
         [&] {
             WriteLog("ExecSQLWaitIfLocked q error: database is locked");
             // An advance of exactly LogRepeatWindowMs puts the second write outside the window,
             // so it is written in full.
             clock.Advance(LogRepeatWindowMs);
             WriteLog("ExecSQLWaitIfLocked q error: database is locked");
         },
         {"ExecSQLWaitIfLocked q error: database is locked", "ExecSQLWaitIfLocked q error: database is locked"}},
        {"a flood that goes on writes the line and its count once a second",
         [&] {
             // 300 writes 10 ms apart span 3 s. If the window is one second, the writes at 0, 1000
             // and 2000 ms are written, and the 99 writes between each pair are reported as a
             // count. The count for the last 99 is still held when this case ends.
             for (int i = 0; i < 300; ++i) {
                 WriteLog("busy");
                 clock.Advance(10);
             }
         },
         {"busy", "The entry above was repeated 99 more times", "busy", "The entry above was repeated 99 more times", "busy"}},
        {"lines that alternate are all written", [] {
             for (int i = 0; i < 2; ++i) {
                 // Each different line ends the repeat, so alternating lines are never collapsed.
                 WriteLog("a");
                 WriteLog("b");
             }
         },
         {"a", "b", "a", "b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        SetLogFile(QString()); // a count still held goes to the file of the case before
        QFile::remove(FPath);
        SetLogFile(FPath);
        c.Write();
        QStringList messages;
        for (const QString &line : Lines())
            messages << Message(line);
        EXPECT_EQ(messages, c.Expected);
    }
}

TEST_F(LogTest, AFullLogMovesToTheOldFileAndOnlyOneOldFileIsKept)
{
    constexpr qint64 Limit = 2000;
    // The second argument sets a 2000-byte size limit for the log file.
    SetLogFile(FPath, Limit);
    const QString old = FPath + QStringLiteral(".1");
    for (int i = 0; i < 200; ++i) {
        // Entry numbers are zero-padded to three digits, so "entry 042 …" puts the number at
        // characters 6 to 8, where mid(6, 3) reads it.
        WriteLog(QStringLiteral("entry %1 %2").arg(i, 3, 10, QLatin1Char('0')).arg(QString(30, 'x')));
        // The log must stay within the limit after every single write, not just at the end.
        ASSERT_LE(QFileInfo(FPath).size(), Limit) << i;
    }
    EXPECT_LE(QFileInfo(old).size(), Limit);
    // Only the current log and one ".1" file may exist; no older file is kept.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), (QStringList{"Tunelark.log", "Tunelark.log.1"}));
    // The newest entries are in the log, those just before them in the old file, without a gap.
    const QStringList current = Lines();
    ASSERT_FALSE(current.isEmpty());
    EXPECT_TRUE(Message(current.last()).startsWith("entry 199 "));
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList previous = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(previous.isEmpty());
    const int lastOld = Message(previous.last()).mid(6, 3).toInt();
    // The first entry in the current log must directly follow the last entry in the old file.
    EXPECT_TRUE(Message(current.first()).startsWith(QStringLiteral("entry %1 ").arg(lastOld + 1, 3, 10, QLatin1Char('0'))));
    // A rotated log file must still be unreadable by group and others.
    EXPECT_EQ(QFileInfo(FPath).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

} // namespace
