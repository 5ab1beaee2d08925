/*
 * Lays out reports from the shipped concrete template and checks where drawn texts, lines and
 * curve paths land. The checks cover five things: table rows stay above the footer area, a split
 * table repeats its header, empty curve bands add nothing, long curves are thinned and axes take
 * round steps. concreteTemplate loads the template from the station directory and contentWith
 * builds report content of a chosen size. placesOf finds every drawn copy of a text with its page,
 * so each test can assert how many copies exist and where they sit.
 */
#include "host/reports/report_layout.h"
#include "host/reports/report_template.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vamo::reports {
namespace {

ReportTemplate concreteTemplate() {
    // The template comes from the built station directory named by this variable. Without it the
    // helper throws, so every layout test fails with that message rather than with a missing file.
    const char* built = std::getenv("VAMO_STATION_DIR");
    if (built == nullptr) {
        throw std::runtime_error("VAMO_STATION_DIR is not set");
    }
    return loadReportTemplate(std::filesystem::path(built) / "print/hntky.rav", "print/hntky.rav");
}

Curve ramp(double peak) {
    Curve curve;
    for (int i = 0; i <= 100; ++i) {
        // Builds 101 points for i from 0 to 100: x runs from 0 to 20 in steps of 0.2 and the value
        // rises linearly to the peak, so ramp(300) ends at (20, 300).
        curve.push_back({i * 0.2, peak * i / 100});
    }
    return curve;
}

ReportContent contentWith(int specimens, int headingRows, int curves) {
    ReportContent content;
    content.texts = {{"Text_bt", "普通混凝土抗压报表"},
                     {"Text_jcyj", "检测依据 GB/T50081-2002"},
                     {"Text_bh", "G1"},
                     {"Text_rq", "2024-03-15"},
                     {"Text_name", "张工"},
                     {"Text_yxqd", "14.2"}};
    // Each heading row carries a distinct first name such as 名称3, and adding more rows pushes the
    // specimen table further down the first page.
    for (int i = 1; i <= headingRows; ++i) {
        content.headingRows.push_back({i, "名称" + std::to_string(i), "内容", "名称", "内容"});
    }
    for (int i = 1; i <= specimens; ++i) {
        // The fifth field is unique per specimen (force-1, force-2, ...), which the tests search
        // for to find each row exactly once.
        content.specimens.push_back(
            {std::to_string(i), "150*150*150", "C30", "28", "force-" + std::to_string(i), "1"});
    }
    for (int i = 0; i < curves; ++i) {
        // Curve slots are filled from index 0 with peaks of 300, 301, and so on. With one curve
        // the tests expect the title 1号曲线, and with six they expect 6号曲线.
        content.curves[static_cast<std::size_t>(i)] = ramp(300 + i);
    }
    return content;
}

struct Placed {
    std::size_t page;
    MmRect rect;
};

// Matches the whole text exactly on every page and returns page index and rectangle in page order.
// An empty result means the text was not drawn at all.
std::vector<Placed> placesOf(const ReportDocument& document, const std::string& text) {
    std::vector<Placed> places;
    for (std::size_t p = 0; p < document.pages.size(); ++p) {
        for (const auto& drawn : document.pages[p].texts) {
            if (drawn.text == text) {
                places.push_back({p, drawn.rect});
            }
        }
    }
    return places;
}

// Everything of every page lies on the paper inside the margins.
void expectInsideMargins(const ReportDocument& document) {
    const PageSetup& page = document.page;
    // A tolerance of 0.01 mm absorbs floating-point rounding in the layout sums.
    const double eps = 0.01;
    for (const auto& drawing : document.pages) {
        for (const auto& text : drawing.texts) {
            EXPECT_GE(text.rect.y, page.marginTop - eps) << text.text;
            EXPECT_LE(text.rect.y + text.rect.h, page.height - page.marginBottom + eps) << text.text;
            EXPECT_GE(text.rect.x, page.marginLeft - eps) << text.text;
            EXPECT_LE(text.rect.x + text.rect.w, page.width - page.marginRight + eps) << text.text;
        }
        // Lines are checked only vertically, against the top and bottom margins.
        for (const auto& line : drawing.lines) {
            EXPECT_LE(std::max(line.y1, line.y2), page.height - page.marginBottom + eps);
            EXPECT_GE(std::min(line.y1, line.y2), page.marginTop - eps);
        }
    }
}

TEST(ReportLayout, FifteenSpecimensFitTheirPagesWithNoRowCutOff) {
    const ReportTemplate layout = concreteTemplate();
    const ReportDocument document = layOutReport(layout, contentWith(15, 4, 6));
    const double contentBottom = layout.page.height - layout.page.marginBottom - 8; // above the footer

    for (int i = 1; i <= 15; ++i) {
        const auto places = placesOf(document, "force-" + std::to_string(i));
        // ASSERT stops the test here, because places[0] is read on the next lines.
        ASSERT_EQ(places.size(), 1u) << "row " << i;
        EXPECT_EQ(places[0].page, 0u) << "the whole table fits on the first page";
        EXPECT_LE(places[0].rect.y + places[0].rect.h, contentBottom + 0.01) << "row " << i;
    }
    EXPECT_EQ(placesOf(document, "6号曲线").size(), 1u);
    // The report has two pages even though the whole table sits on page 0, and the page footers on
    // both pages must name the total of 2.
    EXPECT_EQ(document.pages.size(), 2u);
    EXPECT_EQ(placesOf(document, "第 2 页  共 2 页").size(), 1u);
    EXPECT_EQ(placesOf(document, "第 1 页  共 2 页").size(), 1u);
    expectInsideMargins(document);
}

TEST(ReportLayout, ATableThatReachesThePageEndContinuesUnderItsHeaderOnTheNextPage) {
    const ReportTemplate layout = concreteTemplate();
    // 25 heading rows push the specimen table to the foot of the first page.
    const ReportDocument document = layOutReport(layout, contentWith(15, 25, 0));
    const double contentBottom = layout.page.height - layout.page.marginBottom - 8;
    // previousBottom starts at 0, so the first row always passes. On a page change the overlap
    // check is skipped, because y restarts near the top margin.
    std::size_t previousPage = 0;
    double previousBottom = 0;
    for (int i = 1; i <= 15; ++i) {
        const auto places = placesOf(document, "force-" + std::to_string(i));
        ASSERT_EQ(places.size(), 1u) << "row " << i;
        const Placed& row = places[0];
        EXPECT_LE(row.rect.y + row.rect.h, contentBottom + 0.01) << "row " << i;
        if (row.page == previousPage) {
            EXPECT_GE(row.rect.y, previousBottom - 0.01) << "rows never overlap";
        }
        previousPage = row.page;
        previousBottom = row.rect.y + row.rect.h;
    }
    const auto headers = placesOf(document, "破坏荷载(kN)");
    ASSERT_EQ(headers.size(), 2u) << "the header row on both pages";
    EXPECT_EQ(headers[1].page, 1u);
    // The first and last rows lying on different pages shows that the table was split rather than
    // moved whole.
    EXPECT_NE(placesOf(document, "force-1")[0].page, placesOf(document, "force-15")[0].page);
    expectInsideMargins(document);
}

TEST(ReportLayout, CurveBandsWithoutShownCurvesTakeNoRoom) {
    const ReportTemplate layout = concreteTemplate();
    const ReportDocument none = layOutReport(layout, contentWith(3, 2, 0));
    const ReportDocument one = layOutReport(layout, contentWith(3, 2, 1));
    ASSERT_EQ(none.pages.size(), 1u);
    ASSERT_EQ(one.pages.size(), 1u);
    EXPECT_TRUE(placesOf(none, "1号曲线").empty());
    const auto title = placesOf(one, "1号曲线");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_TRUE(placesOf(one, "2号曲线").empty());
    // Only the one filled curve produces a path; the metafiles of the empty curve slots draw
    // nothing.
    ASSERT_EQ(one.pages[0].paths.size(), 1u);
    // The curve lies inside its metafile; its axes carry kN and s.
    for (const auto& [x, y] : one.pages[0].paths[0].points) {
        EXPECT_GE(x, title[0].rect.x);
        EXPECT_LE(x, title[0].rect.x + 88);
        EXPECT_GE(y, title[0].rect.y);
        EXPECT_LE(y, title[0].rect.y + 62);
    }
    EXPECT_EQ(placesOf(one, "kN").size(), 1u);
    EXPECT_EQ(placesOf(one, "s").size(), 1u);
    EXPECT_EQ(placesOf(one, "400").size(), 1u) << "the force axis reaches above the 300 kN peak";
}

TEST(ReportLayout, LongCurvesAreThinnedKeepingThePeak) {
    ReportContent content = contentWith(1, 0, 0);
    Curve curve;
    // Builds 50000 points, flat at 100 except for a single 777 spike at index 31234. Thinning that
    // merely sampled evenly could drop that one point.
    for (int i = 0; i < 50000; ++i) {
        curve.push_back({i * 0.2, i == 31234 ? 777.0 : 100.0});
    }
    content.curves[0] = curve;
    const ReportDocument document = layOutReport(concreteTemplate(), content);
    ASSERT_EQ(document.pages[0].paths.size(), 1u);
    const auto& points = document.pages[0].paths[0].points;
    EXPECT_LE(points.size(), chartPointLimit);
    // Page y grows downward, so the smallest y among the path points is the highest drawn force.
    const double top = std::min_element(points.begin(), points.end(), [](auto& a, auto& b) {
                           return a.second < b.second;
                       })->second;
    const auto axisTop = placesOf(document, "800");
    ASSERT_EQ(axisTop.size(), 1u);
    // The vertical centre of the 800 label marks the 800 level, and the 777 peak must be drawn
    // within 3 mm of it.
    EXPECT_NEAR(top, axisTop[0].rect.y + axisTop[0].rect.h / 2, 3) << "the 777 kN peak is drawn near 800 kN";
}

TEST(ReportLayout, AxesTakeRoundSteps) {
    struct Case {
        double low, high;
        AxisTicks expected;
    };
    // Each case gives the data range and the expected minimum, maximum, step and decimals. For
    // example, 0..320 widens to 0..400 in steps of 100, and 0..12 gets steps of 2.5 up to 12.5
    // with one decimal. Likewise, -3..45 widens down to -10, and a zero range 0..0 still yields
    // 0..1.
    const Case cases[] = {
        {0, 300, {0, 300, 100, 0}}, {0, 320, {0, 400, 100, 0}}, {0, 40.2, {0, 50, 10, 0}},
        {0, 12, {0, 12.5, 2.5, 1}}, {-3, 45, {-10, 50, 10, 0}}, {0, 0.8, {0, 0.8, 0.2, 1}},
        {0, 0, {0, 1, 0.2, 1}},     {5, 9, {0, 10, 2, 0}},      {0, 1234, {0, 1250, 250, 0}},
    };
    for (const auto& c : cases) {
        const AxisTicks axis = niceAxis(c.low, c.high);
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so steps such as 0.2 and 2.5
        // must come out as those exact doubles, not merely close to them.
        EXPECT_DOUBLE_EQ(axis.minimum, c.expected.minimum) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(axis.maximum, c.expected.maximum) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(axis.step, c.expected.step) << c.low << ".." << c.high;
        EXPECT_EQ(axis.decimals, c.expected.decimals) << c.low << ".." << c.high;
    }
}

} // namespace
} // namespace vamo::reports
