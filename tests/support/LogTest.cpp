#include "support/Log.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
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
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast(); // after the last line end
        return lines;
    }

    // The message part of an entry: the text after the local date and the time.
    static QString Message(const QString &line)
    {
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
        writers.emplace_back([t] {
            for (int i = 0; i < PerThread; ++i)
                WriteLog(QStringLiteral("worker %1 entry %2 %3").arg(t).arg(i).arg(QString(40, 'x')));
        });
    }
    for (auto &w : writers)
        w.join();

    const QStringList lines = Lines();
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
    EXPECT_EQ(lines.at(1), "");
    EXPECT_EQ(Message(lines.at(2)), "after");
}

TEST_F(LogTest, UnwritableLogNeverRaises)
{
    // A path below a regular file, and a folder in place of the file: neither can be opened.
    QFile blocker(FDir.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString paths[] = {FDir.filePath("plain-file/Tunelark.log"), FDir.path()};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_NO_THROW(SetLogFile(path));
        EXPECT_NO_THROW(WriteLog("lost entry"));
    }
}

} // namespace
