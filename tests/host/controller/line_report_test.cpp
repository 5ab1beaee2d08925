// The line counters in the log: reported when the trouble counters grow, at most once per interval.
#include "host/controller/line_report.h"

#include <gtest/gtest.h>

namespace vamo::controller {
namespace {

using namespace std::chrono_literals;

// The report interval is ten seconds, and the time points are offsets from a default-constructed
// start.
TEST(LineReport, ReportsGrowingTroubleAtMostOncePerIntervalWithTheIncrease) {
    LineReport report(10s);
    const LineReport::Clock::time_point start{};
    ReceiveCounters counters;
    counters.framesDecoded = 40;
    // The counters show no trouble, so nothing is reported. No baseline is taken either, which is
    // why the next report counts decoded frames from zero (+41, not +1).
    EXPECT_FALSE(report.afterDelivery(counters, start)) << "a clean line is not reported";

    // Resync drops grow from 0 to 7, so a report is due. Each increase is measured from the
    // counters at the last report.
    counters.bytesDroppedByResync = 7;
    counters.framesDecoded = 41;
    EXPECT_EQ(report.afterDelivery(counters, start + 1s),
              "line: 41 frames decoded (+41), 7 bytes dropped by resynchronisation (+7), 0 frames of unknown "
              "type (+0), 0 deliveries dropped (+0)");

    // Only 4 s have passed since the report at 1 s, so the new drop is held back and left for the
    // next report.
    counters.bytesDroppedByResync = 9;
    EXPECT_FALSE(report.afterDelivery(counters, start + 5s)) << "within the interval";
    counters.framesOfUnknownType = 1;
    counters.framesDecoded = 60;
    // The report comes 11 s after the last one, and its increases run from that report: 60 - 41 =
    // 19 decoded, 9 - 7 = 2 dropped.
    EXPECT_EQ(report.afterDelivery(counters, start + 12s),
              "line: 60 frames decoded (+19), 9 bytes dropped by resynchronisation (+2), 1 frames of unknown "
              "type (+1), 0 deliveries dropped (+0)");
    // The interval has passed, but no trouble counter grew, so growth in decoded frames alone
    // stays silent.
    counters.framesDecoded = 90;
    EXPECT_FALSE(report.afterDelivery(counters, start + 30s)) << "only decoded frames: nothing new to tell";

    // totals reports the absolute counters only, with no increases and no interval check.
    EXPECT_EQ(LineReport::totals(counters),
              "line totals: 90 frames decoded, 9 bytes dropped by "
              "resynchronisation, 1 frames of unknown type, 0 deliveries dropped");
}

} // namespace
} // namespace vamo::controller
