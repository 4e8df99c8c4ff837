#pragma once

#include "common/ManualClock.h"
#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"
#include "support/BuildConfig.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

// Every web service name these clients use points at one loopback fake; time is a manual clock, so the
// request spacing never sleeps.
class TServiceTest : public ::testing::Test {
protected:
    TServiceTest()
        : ClockScope(ManualClock),
          Endpoints(TEndpointsScope::At(Fake, {"musicbrainz", "lastfm", "lastfm-web", "bandsintown", "amazon", "ozon"}))
    {
    }

    // A base address where nothing listens: the port of a fake that has been stopped.
    static QString DeadBase()
    {
        auto fake = std::make_unique<TFakeService>();
        const QString base = fake->BaseUrl();
        fake.reset();
        return base;
    }

    static QByteArray ExpectedUserAgent()
    {
        return QByteArray("Tunelark/") + TUNELARK_VERSION + " ( " + TUNELARK_CONTACT + " )";
    }

    TManualClock ManualClock;
    TClockScope ClockScope;
    TFakeService Fake;
    TEndpointsScope Endpoints;
};
