/*
 * A polling wait that pumps the Qt event loop, and a fixture that gives each test a temporary
 * library database and a loaded but unstarted library synchronisation. An endpoints scope points
 * every named web service at one in-process fake.
 */
#pragma once

#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"
#include "storage/DB.h"
#include "storage/StorageTestSupport.h"
#include "services/AccountKeys.h"
#include "support/Endpoints.h"
#include "sync/LibrarySync.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Processes Qt events in slices of up to 20 ms until the condition holds or the timeout passes. It
// then tests the condition once more, so a condition that turns true right at the deadline still
// counts.
inline bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A library with its synchronisation (not started) and every web service on one loopback fake.
class TSourcesFixture : public ::testing::Test {
protected:
    TSourcesFixture()
    {
        Db.Connect();
        TSyncContext context;
        context.Ui = &Ui;
        context.LastFMApiKey = "apikey";
        context.LastFMSecret = "secret";
        // The context holds a pointer to Ui, so Ui must outlive Sync.
        Sync = std::make_unique<TLibrarySync>(Db, context);
        Sync->Load();
    }
    QString Setting(const QString &key) { return Db.GetSettingStr(key); }
    static TAccountKeys Keys() { return {"1234567", "0000000040123456", "odsecret", "123-abc.apps.googleusercontent.com", "gsecret",
                                         "dbxkey", "dbxsecret"}; }

    TTempLibrary Library;
    TDB Db{Library.Path()};
    TFakeService Fake;
    TEndpointsScope Scope{TEndpointsScope::At(Fake, EndpointNames())};
    QObject Ui;
    // Sync is declared last, so it is destroyed first, while the database and Ui it was given
    // still exist.
    std::unique_ptr<TLibrarySync> Sync;
};
