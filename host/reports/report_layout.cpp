/*
 * Turns a parsed report template and its content into per-page lists of texts, lines and paths in
 * millimetres. Layouter walks the bands in template order with a cursor y_ on the current page,
 * which runs from the top margin to bottom_ (the page height minus the bottom margin and the
 * height of all footer bands). Fixed bands are placed once and data bands row by row, and a new
 * page starts when something does not fit. Footers are placed only after every page exists, so
 * they can print the page count. Metafile components draw a curve chart whose axes come from
 * niceAxis and whose points are reduced by CurveThinning.
 */
#include "host/reports/report_layout.h"

#include "host/curves/curve_thinning.h"
#include "platform/number_text.h"

#include <algorithm>
#include <cmath>

namespace vamo::reports {

namespace {

// Lets a band that ends within 0.001 mm below bottom_ stay on the page despite rounding in the
// template's decimal values.
constexpr double layoutTolerance = 0.001;
// Converts font points to millimetres: 10 pt is about 3.53 mm.
constexpr double millimetresPerPoint = 25.4 / 72.0;
constexpr std::uint32_t gridGrey = 0xC8C8C8;
constexpr std::uint32_t curveRed = 0xC00000;
// Gap in millimetres on each side of left- or right-aligned cell text; centred text uses the whole
// cell.
constexpr double cellInset = 1.0;
// Tick labels and axis units print at 0.8 of the chart font's size.
constexpr double tickLabelScale = 0.8;

// An axis label: a tick that rounding put just below zero reads 0, not "-0.0".
std::string fixed(double value, int decimals) {
    return platform::formatFixed(std::abs(value) < 1e-9 ? 0.0 : value, decimals);
}

// Each value is computed from the minimum rather than summed step by step, so errors do not
// accumulate, and lround absorbs a quotient such as 4.9999999. Example: minimum 0, maximum 25,
// step 5 gives count 5 and six values, 0 to 25.
std::vector<double> tickValues(const AxisTicks& axis) {
    std::vector<double> values;
    const long count = std::lround((axis.maximum - axis.minimum) / axis.step);
    for (long i = 0; i <= count; ++i) {
        values.push_back(axis.minimum + static_cast<double>(i) * axis.step);
    }
    return values;
}

void replaceAll(std::string& text, std::string_view from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // not replaced again and the loop ends.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Four lines clockwise from the top left corner, each with the same width and colour.
void addFrame(ReportPageDrawing& page, const MmRect& r, double width, std::uint32_t color = black) {
    page.lines.push_back({r.x, r.y, r.x + r.w, r.y, width, color});
    page.lines.push_back({r.x + r.w, r.y, r.x + r.w, r.y + r.h, width, color});
    page.lines.push_back({r.x + r.w, r.y + r.h, r.x, r.y + r.h, width, color});
    page.lines.push_back({r.x, r.y + r.h, r.x, r.y, width, color});
}

// MetaFile<n>: the curve number n, or 0.
int metafileNumber(const TemplateComponent& component) {
    constexpr std::string_view prefix = "MetaFile";
    // rfind with position 0 tests for the prefix only.
    if (component.kind != ComponentKind::MetaFile || component.name.rfind(prefix, 0) != 0) {
        return 0;
    }
    const auto number = platform::parseInteger(std::string_view(component.name).substr(prefix.size()));
    // "MetaFile3" gives 3. "MetaFile0", a non-numeric suffix or a number above maxReportCurves
    // give 0, which shown() treats as hidden.
    return number && *number >= 1 && *number <= maxReportCurves ? *number : 0;
}

// Any field other than Name1, Text1 and Name2 reads Text2; the template reader allows only the
// four heading fields on heading columns.
std::vector<std::string> rowValues(const TemplateBand& band, const HeadingRow& row) {
    std::vector<std::string> values;
    for (const auto& column : band.columns) {
        values.push_back(column.field == "Name1"   ? row.name1
                         : column.field == "Text1" ? row.text1
                         : column.field == "Name2" ? row.name2
                                                   : row.text2);
    }
    return values;
}

// Any field not listed reads qd; the template reader allows only the six specimen fields here.
std::vector<std::string> rowValues(const TemplateBand& band, const SpecimenRow& row) {
    std::vector<std::string> values;
    for (const auto& column : band.columns) {
        const std::string& f = column.field;
        values.push_back(f == "Nu"     ? row.nu
                         : f == "sjgg" ? row.sjgg
                         : f == "qddj" ? row.qddj
                         : f == "sjlq" ? row.sjlq
                         : f == "lz"   ? row.lz
                                       : row.qd);
    }
    return values;
}

class Layouter {
public:
    // bottom_ reserves room for every footer band on every page. Example: page height 297, bottom
    // margin 10 and footers of 15 give bottom_ 272.
    Layouter(const ReportTemplate& layout, const ReportContent& content)
        : layout_(layout),
          content_(content) {
        document_.page = layout.page;
        document_.fonts = layout.fonts;
        double footers = 0;
        for (const auto& band : layout.bands) {
            if (band.kind == BandKind::Footer) {
                footers += band.height;
            }
        }
        top_ = layout.page.marginTop;
        bottom_ = layout.page.height - layout.page.marginBottom - footers;
        left_ = layout.page.marginLeft;
    }

    ReportDocument run() {
        newPage();
        for (const auto& band : layout_.bands) {
            if (band.kind == BandKind::Fixed) {
                fixedBand(band);
            } else if (band.kind == BandKind::Data) {
                dataBand(band);
            }
        }
        footers();
        return std::move(document_);
    }

private:
    // The page is reached by index, so footers() can switch current_ back to earlier pages.
    ReportPageDrawing& page() { return document_.pages[current_]; }
    void newPage() {
        document_.pages.emplace_back();
        current_ = document_.pages.size() - 1;
        y_ = top_;
    }
    void makeRoom(double height) {
        // A new page starts only when the height overflows and the cursor is below the top. A band
        // taller than the whole room is therefore drawn at the top of a page, past bottom_,
        // instead of opening empty pages.
        if (y_ + height > bottom_ + layoutTolerance && y_ > top_ + layoutTolerance) {
            newPage();
        }
    }

    bool shown(const TemplateComponent& component) const {
        if (component.kind != ComponentKind::MetaFile) {
            return true;
        }
        const int number = metafileNumber(component);
        // A metafile without a curve in its slot is not drawn. metafileNumber returns 1 to
        // maxReportCurves or 0, so number - 1 is a valid index here.
        return number > 0 && content_.curves[static_cast<std::size_t>(number - 1)].has_value();
    }

    void fixedBand(const TemplateBand& band) {
        const bool anyShown = std::any_of(band.components.begin(), band.components.end(),
                                          [this](const TemplateComponent& c) { return shown(c); });
        // A band with no components still takes its height as blank space; a band whose components
        // are all hidden takes none.
        if (!band.components.empty() && !anyShown) {
            return;
        }
        makeRoom(band.height);
        placeComponents(band, y_, {});
        y_ += band.height;
    }

    void placeComponents(const TemplateBand& band, double bandTop,
                         const std::vector<std::pair<std::string, std::string>>& substitutions) {
        for (const auto& component : band.components) {
            if (!shown(component)) {
                continue;
            }
            // Component positions are relative to the left margin and to the top of the band.
            const MmRect rect{left_ + component.x, bandTop + component.y, component.w, component.h};
            switch (component.kind) {
            case ComponentKind::Text:
            case ComponentKind::Label: {
                std::string text = component.text;
                // A text component takes its text from content_.texts by name and keeps the
                // template text when no entry exists; a label always keeps the template text.
                if (component.kind == ComponentKind::Text) {
                    const auto found = content_.texts.find(component.name);
                    if (found != content_.texts.end()) {
                        text = found->second;
                    }
                }
                // Only footers pass substitutions, such as "{page}" and "{pages}".
                for (const auto& [from, to] : substitutions) {
                    replaceAll(text, from, to);
                }
                addText(rect, std::move(text), component.font, component.align, component.name);
                if (component.frame) {
                    addFrame(page(), rect, 0.2);
                }
                break;
            }
            case ComponentKind::Line:
                page().lines.push_back(
                    {rect.x, rect.y, rect.x + component.w, rect.y + component.h, component.lineWidth, black});
                break;
            case ComponentKind::Box:
                addFrame(page(), rect, component.lineWidth);
                break;
            case ComponentKind::MetaFile: {
                const int number = metafileNumber(component);
                // shown() has already confirmed that this curve slot holds a value.
                chart(rect, number, *content_.curves[static_cast<std::size_t>(number - 1)], component.font);
                break;
            }
            }
        }
    }

    void addText(const MmRect& rect, std::string text, const std::string& font, TextAlign align,
                 const std::string& component, double scale = 1) {
        page().texts.push_back({rect, std::move(text), font, align, scale, component});
    }

    void cellText(const MmRect& cell, const TemplateColumn& column, std::string text, const std::string& font,
                  std::string component) {
        MmRect inner = cell;
        if (column.align != TextAlign::Center) {
            inner.x += cellInset;
            inner.w = std::max(0.0, inner.w - 2 * cellInset);
        }
        addText(inner, std::move(text), font, column.align, component);
    }

    void dataRow(const TemplateBand& band, double height, const std::vector<std::string>& values,
                 const std::string& font, bool header) {
        for (std::size_t i = 0; i < band.columns.size(); ++i) {
            const auto& column = band.columns[i];
            const MmRect cell{left_ + column.x, y_, column.w, height};
            // Header cells get an empty component name; data cells carry their column's field.
            cellText(cell, column, values[i], font, header ? std::string() : column.field);
            if (band.grid) {
                addFrame(page(), cell, 0.2);
            }
        }
        y_ += height;
    }

    void header(const TemplateBand& band) {
        // A header height of 0 means the band prints no header row.
        if (band.headerHeight <= 0) {
            return;
        }
        std::vector<std::string> titles;
        for (const auto& column : band.columns) {
            titles.push_back(column.title);
        }
        dataRow(band, band.headerHeight, titles, band.headerFont, true);
    }

    void dataBand(const TemplateBand& band) {
        std::vector<std::vector<std::string>> rows;
        // The template reader accepts only the heading view or the specimen database as a source,
        // so any other source here reads specimens.
        if (band.source == headingViewName) {
            for (const auto& row : content_.headingRows) {
                rows.push_back(rowValues(band, row));
            }
        } else {
            for (const auto& row : content_.specimens) {
                rows.push_back(rowValues(band, row));
            }
        }
        // The header is kept together with the first row, so a header never ends a page alone;
        // with no rows, only the header's height is asked for.
        makeRoom(band.headerHeight + (rows.empty() ? 0 : band.rowHeight));
        header(band);
        for (const auto& values : rows) {
            // A row that does not fit starts a new page and repeats the header there.
            if (y_ + band.rowHeight > bottom_ + layoutTolerance) {
                newPage();
                header(band);
            }
            dataRow(band, band.rowHeight, values, band.font, false);
        }
    }

    void footers() {
        // Placed after all bands, when the total page count is known.
        const std::string pages = std::to_string(document_.pages.size());
        for (std::size_t index = 0; index < document_.pages.size(); ++index) {
            // Footer bands stack downward from bottom_ in template order and are placed the same
            // way on every page.
            double footerTop = bottom_;
            for (const auto& band : layout_.bands) {
                if (band.kind != BandKind::Footer) {
                    continue;
                }
                // Pointing current_ at the page makes page() and addText draw onto it.
                current_ = index;
                placeComponents(band, footerTop, {{"{page}", std::to_string(index + 1)}, {"{pages}", pages}});
                footerTop += band.height;
            }
        }
    }

    // A curve chart in `area`: title "<n>号曲线", force axis "kN" on the left, time axis in s.
    void chart(const MmRect& area, int number, const Curve& curve, const std::string& font) {
        // Text sizes are estimated from the point size. A 10 pt font gives a line of about 4.94
        // mm, tick labels of 3.95 mm, and 1.69 mm per label character.
        const TemplateFont& chartFont = findFont(layout_.fonts, font);
        const double lineHeight = chartFont.pointSize * millimetresPerPoint * 1.4;
        const double labelHeight = lineHeight * tickLabelScale;
        const double charWidth = chartFont.pointSize * tickLabelScale * millimetresPerPoint * 0.6;

        curves::CurveThinning thinning(chartPointLimit);
        // The extremes start at 0, so both axes always include zero.
        double lowTime = 0, highTime = 0, lowForce = 0, highForce = 0;
        for (const auto& point : curve) {
            thinning.add({point.seconds, point.force});
            lowTime = std::min(lowTime, point.seconds);
            highTime = std::max(highTime, point.seconds);
            lowForce = std::min(lowForce, point.force);
            highForce = std::max(highForce, point.force);
        }
        // Without positive times the axis spans 10 s, and without positive forces it spans 100 kN;
        // an empty curve gets both.
        const AxisTicks time = niceAxis(lowTime, highTime > 0 ? highTime : 10);
        // A little room above the peak, so that the curve's top never runs along the frame.
        const AxisTicks force = niceAxis(lowForce, highForce > 0 ? highForce * 1.05 : 100);

        // The longest force label sets the width of the label column left of the plot. Labels "0"
        // to "50" at 1.69 mm per character give 2 × 1.69 + 1 = 4.38 mm.
        std::size_t widest = 1;
        for (double v : tickValues(force)) {
            widest = std::max(widest, fixed(v, force.decimals).size());
        }
        const double forceLabelWidth = static_cast<double>(widest) * charWidth + 1;
        // Room right of the plot for the unit text "s".
        const double unitWidth = 2 * charWidth + 1;

        addFrame(page(), area, 0.15, gridGrey);
        addText({area.x, area.y + 0.5, area.w, lineHeight}, std::to_string(number) + "号曲线", font,
                TextAlign::Center, "MetaFile" + std::to_string(number));
        // Only x and y are used from this rectangle; the plot's width and height are computed
        // below.
        const MmRect plot{area.x + 1.5 + forceLabelWidth + 1, area.y + 0.5 + lineHeight + labelHeight, 0, 0};
        const double plotRight = area.x + area.w - 1.5 - unitWidth;
        const double plotBottom = area.y + area.h - 1 - labelHeight - 0.8;
        const double plotWidth = plotRight - plot.x;
        const double plotHeight = plotBottom - plot.y;
        // Linear maps from data to paper; niceAxis always returns a maximum above its minimum, so
        // the divisions are by non-zero spans.
        const auto toX = [&](double t) {
            return plot.x + (t - time.minimum) / (time.maximum - time.minimum) * plotWidth;
        };
        // Paper y grows downward, so larger forces are drawn higher.
        const auto toY = [&](double f) {
            return plotBottom - (f - force.minimum) / (force.maximum - force.minimum) * plotHeight;
        };

        for (double v : tickValues(time)) {
            const double x = toX(v);
            page().lines.push_back({x, plot.y, x, plotBottom, 0.1, gridGrey});
            page().lines.push_back({x, plotBottom, x, plotBottom + 0.8, 0.2, black});
            // A label is up to 16 mm wide, narrowed so that it stays inside the chart area at
            // either edge.
            const double half = std::min({8.0, x - area.x, area.x + area.w - x});
            addText({x - half, plotBottom + 0.8, 2 * half, labelHeight}, fixed(v, time.decimals), font,
                    TextAlign::Center, "time axis", tickLabelScale);
        }
        for (double v : tickValues(force)) {
            const double y = toY(v);
            page().lines.push_back({plot.x, y, plotRight, y, 0.1, gridGrey});
            page().lines.push_back({plot.x - 0.8, y, plot.x, y, 0.2, black});
            addText({area.x + 1, y - labelHeight / 2, forceLabelWidth, labelHeight}, fixed(v, force.decimals),
                    font, TextAlign::Right, "force axis", tickLabelScale);
        }
        addFrame(page(), {plot.x, plot.y, plotWidth, plotHeight}, 0.2);
        addText({plot.x + 0.8, plot.y - labelHeight - 0.3, 3 * unitWidth, labelHeight}, "kN", font,
                TextAlign::Left, "force axis title", tickLabelScale);
        addText({plotRight + 0.5, plotBottom - labelHeight / 2, unitWidth, labelHeight}, "s", font,
                TextAlign::Left, "time axis title", tickLabelScale);

        DrawnPath path{{}, 0.3, curveRed};
        for (const auto& point : thinning.shown()) {
            path.points.emplace_back(toX(point.x), toY(point.y));
        }
        // A path needs at least two points; fewer draw no curve.
        if (path.points.size() >= 2) {
            page().paths.push_back(std::move(path));
        }
    }

    const ReportTemplate& layout_;
    const ReportContent& content_;
    ReportDocument document_;
    double top_ = 0;
    double bottom_ = 0;
    double left_ = 0;
    double y_ = 0;
    std::size_t current_ = 0;
};

} // namespace

// Uses the same lookup as the template, so an unknown font id falls back in the same way.
const TemplateFont& ReportDocument::font(std::string_view id) const {
    return findFont(fonts, id);
}

// Clamping makes the scale always include zero. Example for low 0 and high 42: raw 8.4, magnitude
// 1, and the first factor with 1 × factor ≥ 8.4 is 10, so the step is 10 and the ticks run from 0
// to 50.
AxisTicks niceAxis(double low, double high) {
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    // Non-finite input gives the default scale from 0 to 1 in steps of 1.
    if (!std::isfinite(low) || !std::isfinite(high)) {
        return {};
    }
    // A zero span widens to 1, so the logarithm below gets a positive value.
    if (high - low < 1e-9) {
        high = low + 1;
    }
    const double raw = (high - low) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude * 10;
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // The 1e-9 margin keeps an exact multiple from being pushed to the next step by rounding.
        if (factor * magnitude >= raw * (1 - 1e-9)) {
            step = factor * magnitude;
            break;
        }
    }
    AxisTicks ticks;
    ticks.step = step;
    // Example: low -3 with step 2 gives floor(-1.5) = -2, so the minimum is -4. The 1e-9 margins
    // keep a bound that is already a multiple, such as high 50 with step 10, from moving out by
    // one step.
    ticks.minimum = std::floor(low / step + 1e-9) * step;
    ticks.maximum = std::ceil(high / step - 1e-9) * step;
    // Enough decimals that every tick of the step reads exactly (2.5 needs one more than 2 or 5).
    int decimals = 0;
    while (decimals < 6
           && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals)))
                  > 1e-6) {
        ++decimals;
    }
    ticks.decimals = decimals;
    return ticks;
}

// A Layouter is built for one run and discarded.
ReportDocument layOutReport(const ReportTemplate& layout, const ReportContent& content) {
    return Layouter(layout, content).run();
}

} // namespace vamo::reports
