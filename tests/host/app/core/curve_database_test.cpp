// The curve database the host hands to the plug-in: the curve and its digest beside it.
#include "history/curve_digest.h"
#include "history/group_hash.h"
#include "host/app/core/curve_database.h"
#include "storage/database.h"
#include "tests/support/temp_station.h"

#include <gtest/gtest.h>

namespace vamo::host::testing {
namespace {

TEST(CurveDatabase, TheDigestBesideTheCurveIsThatOfItsStoredPointsTakenOrComputed) {
    vamo::testing::TempStation station;
    // The forces are kept as text, including "-0.00" and a large value. The digest is taken over
    // these points in the order they are recorded.
    const std::vector<CurvePoint> points{
        {"0.00", 0, "0.00"}, {"12.35", 200, "6.75"}, {"-0.00", 400, "-1.5"}, {"123456.79", 600, "0.10"}};
    history::CurveDigest recorded;
    for (const auto& point : points) {
        recorded.addPoint(point.force, point.elapsedMs, point.speed);
    }
    CurveDatabase curve(station.folder() / "db");
    // The curve is written twice: once with the recorded digest handed over, and once with an
    // empty digest, whose value must then come from the stored points. Both cases must give the
    // recorded digest.
    for (const history::CurveDigest& handed : {recorded, history::CurveDigest()}) {
        curve.write(points, handed);
        // The database is closed before its file, db/temp_mdb.mdb, is opened directly to read back
        // the curve and its digest.
        curve.close();
        auto written = storage::Database::open((station.folder() / "db" / "temp_mdb.mdb").string());
        const auto digest = history::readHandedCurveDigest(written, "temp");
        ASSERT_TRUE(digest);
        const history::KnownCurve stored = history::storedCurveDigest(written, "temp");
        EXPECT_EQ(digest->points, 4);
        EXPECT_EQ(digest->digest, stored.digest);
        EXPECT_EQ(digest->digest, recorded.hex());
    }
}

} // namespace
} // namespace vamo::host::testing
