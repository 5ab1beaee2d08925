#pragma once

#include "host/reports/report_data.h"
#include "host/reports/report_headings.h"
#include "host/reports/report_template.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vamo::reports {

// What a report shows: the texts of the named text components, the rows of its two data sources and
// the curves of the metafiles that are shown (MetaFile i shows curves[i - 1]).
struct ReportContent {
    std::map<std::string, std::string, std::less<>> texts;
    std::vector<HeadingRow> headingRows;
    std::vector<SpecimenRow> specimens;
    std::array<std::optional<Curve>, maxReportCurves> curves;
};

// A finished report, in millimetres from the paper's top left corner: what each page draws. The
// drawing code only paints these primitives.
struct MmRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};

inline constexpr std::uint32_t black = 0x000000;

struct DrawnText {
    MmRect rect;
    std::string text;
    std::string font; // a font id of the template
    TextAlign align = TextAlign::Left;
    double scale = 1; // of the font's size
    std::string component; // the template's component name, or the column's field
};

struct DrawnLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double width = 0.3;
    std::uint32_t color = black;
};

struct DrawnPath {
    std::vector<std::pair<double, double>> points;
    double width = 0.3;
    std::uint32_t color = black;
};

struct ReportPageDrawing {
    std::vector<DrawnText> texts;
    std::vector<DrawnLine> lines;
    std::vector<DrawnPath> paths;
};

struct ReportDocument {
    PageSetup page;
    std::vector<TemplateFont> fonts;
    std::vector<ReportPageDrawing> pages;

    const TemplateFont& font(std::string_view id) const;
};

// The ticks of one chart axis: from minimum to maximum in steps, labels with `decimals` decimals.
struct AxisTicks {
    double minimum = 0;
    double maximum = 1;
    double step = 1;
    int decimals = 0;
};

// A scale that holds `low` to `high` and zero, in about five round steps (1, 2, 2.5 or 5 times a power
// of ten).
AxisTicks niceAxis(double low, double high);

// The curve charts of the report draw at most this many points each; thinning keeps the peak.
inline constexpr std::size_t chartPointLimit = 1500;

// Places the bands of the template on as many pages as they need: fixed bands once, data bands row by
// row (a row that does not fit goes to the next page, under the band's header row again), footers at
// the bottom of every page. A band whose components are all metafiles that are not shown takes no room.
ReportDocument layOutReport(const ReportTemplate& layout, const ReportContent& content);

} // namespace vamo::reports
