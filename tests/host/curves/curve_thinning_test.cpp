// The thinning of a long load-time curve for the chart and the report.
#include "host/curves/curve_thinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vamo::curves {
namespace {

TEST(CurveThinning, KeepsTheShownCurveBoundedAndItsPeak) {
    CurveThinning thinning(100);
    int replaced = 0;
    for (int i = 0; i < 10000; ++i) {
        // A sawtooth from 0 to 299 with one spike of 999 at point 7777, which only survives if
        // merging keeps the higher force.
        const double force = i == 7777 ? 999.0 : static_cast<double>(i % 300);
        if (thinning.add({i * 0.2, force}) == CurveThinning::Change::Replaced) {
            ++replaced;
        }
        ASSERT_LE(thinning.shown().size(), 100u);
    }
    EXPECT_EQ(replaced, 7) << "100, 200, ... points: the bucket doubles each time";
    // Seven doublings end at a bucket of 2^7 = 128 points.
    EXPECT_EQ(thinning.bucketSize(), 128u);
    double highest = 0;
    for (const auto& point : thinning.shown()) {
        highest = std::max(highest, point.y);
    }
    EXPECT_EQ(highest, 999.0) << "merging keeps the higher force";
    // After clear the next point is appended to an empty curve with no merging left over.
    thinning.clear();
    EXPECT_EQ(thinning.add({1, 2}), CurveThinning::Change::Appended);
    EXPECT_EQ(thinning.shown(), (std::vector<CurveThinning::Point>{{1, 2}}));
}

} // namespace
} // namespace vamo::curves
