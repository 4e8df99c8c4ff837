/*
 * Checks GeoDistance, which returns the distance in whole metres between two points on a sphere,
 * and the shared location read by MyLocation, written by SetMyLocation and used by InMyRegion.
 * Distances are compared with exact arcs of the sphere, with an independent haversine computation
 * and with published city distances; coordinates that are not finite give the largest qint64.
 * MyRegionTest resets the location after each test, and the last test runs a writer thread and a
 * reader thread to show that a location is read whole.
 */
#include "support/Geo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// The exact checks below compare GeoDistance with arcs computed from this radius, so it has to
// equal the radius GeoDistance uses.
constexpr double R = 6372795.0;

// The haversine form of the same sphere: an independent way to the same distance.
double Haversine(double lat1, double lng1, double lat2, double lng2)
{
    const double rad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * rad;
    const double dLng = (lng2 - lng1) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // Rounding can push h a hair above 1 near antipodes; clamping keeps asin from returning NaN.
    return 2 * R * std::asin(std::min(1.0, std::sqrt(h)));
}

TEST(GeoDistance, MatchesGeometryOfTheSphere)
{
    const struct {
        double Lat1, Lng1, Lat2, Lng2;
        qint64 Expected;
    } cases[] = {
        {55.755826, 37.6173, 55.755826, 37.6173, 0},
        {0, 0, 1, 0, std::llround(R * M_PI / 180)},     // one degree of a meridian
        {0, 0, 0, 90, std::llround(R * M_PI / 2)},      // a quarter of the equator
        {0, 0, 0, 180, std::llround(R * M_PI)},         // antipodes on the equator
        {90, 0, -90, 0, std::llround(R * M_PI)},        // pole to pole
        {10, 170, 10, -170, std::llround(Haversine(10, 170, 10, -170))}, // across the date line
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Lat1 << "," << c.Lng1 << " -> " << c.Lat2 << "," << c.Lng2);
        EXPECT_EQ(GeoDistance(c.Lat1, c.Lng1, c.Lat2, c.Lng2), c.Expected);
        // Swapping the two points must give the same distance.
        EXPECT_EQ(GeoDistance(c.Lat2, c.Lng2, c.Lat1, c.Lng1), c.Expected);
    }
}

TEST(GeoDistance, AgreesWithPublishedCityDistances)
{
    const struct {
        const char *Route;
        double Lat1, Lng1, Lat2, Lng2;
        double PublishedKm;
    } cases[] = {
        {"Moscow - Saint Petersburg", 55.755826, 37.6173, 59.9386, 30.3141, 634},
        {"Moscow - Vladivostok", 55.755826, 37.6173, 43.1155, 131.8855, 6420},
        {"London - New York", 51.5074, -0.1278, 40.7128, -74.0060, 5570},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Route);
        const qint64 d = GeoDistance(c.Lat1, c.Lng1, c.Lat2, c.Lng2);
        // Within 1% of the published figure and within 1 m of the haversine result.
        EXPECT_NEAR(d / 1000.0, c.PublishedKm, c.PublishedKm * 0.01);
        EXPECT_NEAR(double(d), Haversine(c.Lat1, c.Lng1, c.Lat2, c.Lng2), 1.0);
    }
}

TEST(GeoDistance, UnreadableCoordinatesAreFarAway)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN or infinite coordinate yields the largest qint64, and such a point is never in the
    // region.
    EXPECT_EQ(GeoDistance(nan, 0, 0, 0), std::numeric_limits<qint64>::max());
    EXPECT_EQ(GeoDistance(0, 0, 0, std::numeric_limits<double>::infinity()), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(InMyRegion(nan, nan));
}

class MyRegionTest : public testing::Test {
protected:
    // Puts back a default-constructed TMyLocation, so a location set by one test does not carry
    // into the next.
    void TearDown() override { SetMyLocation(TMyLocation()); }
};

TEST_F(MyRegionTest, DefaultsToMoscowWithinAHundredKilometres)
{
    const TMyLocation where = MyLocation();
    EXPECT_EQ(where.Name, QStringLiteral("Москва, Россия"));
    EXPECT_DOUBLE_EQ(where.Lat, 55.755826);
    EXPECT_DOUBLE_EQ(where.Lng, 37.6173);
    EXPECT_EQ(where.Radius, 100);
}

TEST_F(MyRegionTest, CountsPointsUpToTheRadiusInclusive)
{
    // Due north of the centre: 0.899 degrees is 99.992 km, 0.9 degrees is 100.104 km.
    const struct {
        const char *Place;
        double Lat, Lng;
        bool Expected;
    } cases[] = {
        {"centre", 55.755826, 37.6173, true},
        {"Zelenograd", 55.9825, 37.1814, true},
        {"just inside", 55.755826 + 0.899, 37.6173, true},
        {"just outside", 55.755826 + 0.9, 37.6173, false},
        {"Tula", 54.1961, 37.6182, false},
        {"Saint Petersburg", 59.9386, 30.3141, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Place);
        EXPECT_EQ(InMyRegion(c.Lat, c.Lng), c.Expected);
    }

    // A 700 km radius around Saint Petersburg takes in Moscow, about 634 km away.
    SetMyLocation({"Санкт-Петербург, Россия", 59.9386, 30.3141, 700});
    EXPECT_TRUE(InMyRegion(55.755826, 37.6173));
    EXPECT_EQ(MyLocation().Name, QStringLiteral("Санкт-Петербург, Россия"));
}

// Readers on other threads never see half of one region and half of another.
TEST_F(MyRegionTest, ReadsAreNeverTornWhileAnotherThreadSets)
{
    // Radii 30 and 60 differ from the default 100, so the reader can tell all three locations
    // apart.
    const TMyLocation a{"Город А", 10, 20, 30};
    const TMyLocation b{"Город Б, длинное имя, чтобы строка не была короткой", -40, -50, 60};
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            SetMyLocation(i % 2 ? a : b);
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            const TMyLocation l = MyLocation();
            const bool isA = l.Name == a.Name && l.Lat == a.Lat && l.Lng == a.Lng && l.Radius == a.Radius;
            const bool isB = l.Name == b.Name && l.Lat == b.Lat && l.Lng == b.Lng && l.Radius == b.Radius;
            // The reader may run before the writer's first set and see the default location, which
            // counts as whole.
            const bool isDefault = l.Radius == 100;
            if (!isA && !isB && !isDefault)
                ++torn;
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
