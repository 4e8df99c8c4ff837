/*
 * Checks the guard that lets one TSingleInstance own a data folder. A first instance claims the
 * folder and listens, and a second instance for the same folder fails its claim. The second then
 * sends its file list with NotifyRunning, which returns Restored once the first has emitted
 * RestoreRequested. It returns Starting while the first has claimed the folder but not yet
 * listened. Destroying the owner frees the folder, and different folders get different server
 * names.
 */
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Runs this thread's event loop in slices of up to 20 ms until done() holds or the timeout passes,
// then checks once more, so a condition met during the last slice still counts.
bool WaitFor(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(SingleInstance, SecondClaimFailsAndRestoresTheFirstWithItsFiles)
{
    QTemporaryDir dir;
    TSingleInstance first(dir.path());
    ASSERT_TRUE(first.Claim());
    ASSERT_TRUE(first.Listen());
    QSignalSpy restored(&first, &TSingleInstance::RestoreRequested);

    TSingleInstance second(dir.path());
    EXPECT_FALSE(second.Claim());
    TSingleInstance::TNotifyResult result = TSingleInstance::TNotifyResult::Starting;
    // The request blocks until answered, and the answer needs this thread's event loop.
    std::thread client([&] { result = second.NotifyRunning({"/music/a b.mp3", "/music/Песня.flac"}); });
    EXPECT_TRUE(WaitFor([&] { return restored.count() == 1; }));
    client.join();
    EXPECT_EQ(result, TSingleInstance::TNotifyResult::Restored);
    ASSERT_EQ(restored.count(), 1);
    EXPECT_EQ(restored.at(0).at(0).toStringList(), (QStringList{"/music/a b.mp3", "/music/Песня.flac"}));
}

TEST(SingleInstance, InstanceStillStartingIsLeftAlone)
{
    QTemporaryDir dir;
    TSingleInstance first(dir.path());
    ASSERT_TRUE(first.Claim());
    TSingleInstance second(dir.path());
    EXPECT_FALSE(second.Claim());
    EXPECT_EQ(second.NotifyRunning(), TSingleInstance::TNotifyResult::Starting);
}

TEST(SingleInstance, FolderIsFreeAgainAfterTheOwnerEnds)
{
    QTemporaryDir dir;
    {
        TSingleInstance first(dir.path());
        ASSERT_TRUE(first.Claim());
        ASSERT_TRUE(first.Listen());
    }
    TSingleInstance next(dir.path());
    EXPECT_TRUE(next.Claim());
    EXPECT_TRUE(next.Listen());
}

TEST(SingleInstance, DataFoldersAreIndependent)
{
    QTemporaryDir a, b;
    TSingleInstance first(a.path()), other(b.path());
    EXPECT_TRUE(first.Claim());
    EXPECT_TRUE(other.Claim());
    EXPECT_NE(first.ServerName(), other.ServerName());
}
