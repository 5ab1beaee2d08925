/*
 * Builds an SVG line chart of force against time as one string. It first scans every curve for the
 * largest time and force, turns each into tick values with axisTicks, and maps data into the plot
 * area with x and y lambdas that clamp at the last tick. Grid, frame, labels, an empty-chart note,
 * a legend box, and then each curve's path, peak dot and legend entry are appended in drawing
 * order. specimenColour maps a specimen number onto a fixed palette, so a given number gets the
 * same colour on every call.
 */
#include "tools/labweb/curve_chart.h"

#include "platform/number_text.h"
#include "tools/labweb/text_formats.h"

#include <algorithm>
#include <cmath>

namespace vamo::labweb {
namespace {

// The viewBox is 900 by 420 units; the margins leave a plot of 804 by 352, with room on the left
// for force labels and below for time labels.
constexpr double chartWidth = 900;
constexpr double chartHeight = 420;
constexpr double left = 76;
constexpr double right = 20;
constexpr double top = 20;
constexpr double bottom = 48;
constexpr double plotWidth = chartWidth - left - right;
constexpr double plotHeight = chartHeight - top - bottom;

// Every coordinate in the SVG is written with one fixed decimal to keep the markup short.
std::string coordinate(double value) {
    return platform::formatFixed(value, 1);
}

// A tick's label: as few decimals as its step needs.
std::string tickLabel(double value, double step) {
    // Decimals follow the step: 0.2 gives ceil(0.699) = 1, 0.05 gives ceil(1.301) = 2, and steps
    // of 1 or more give 0. The 1e-9 keeps exact powers such as 0.1 at 1 decimal when log10 lands a
    // hair above the integer.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return platform::formatFixed(value, std::clamp(decimals, 0, 6));
}

} // namespace

const char* specimenColour(int specimen) {
    static constexpr const char* palette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                              "#9467bd", "#8c564b", "#e377c2", "#17becf"};
    const int count = static_cast<int>(std::size(palette));
    // Specimen 1 takes the first colour and numbers wrap every 8; the double modulo keeps zero and
    // negative numbers in range, e.g. specimen 0 gives ((-1) % 8 + 8) % 8 = 7, the last colour.
    return palette[((specimen - 1) % count + count) % count];
}

std::vector<double> axisTicks(double largest) {
    // Zero, negative, NaN and infinite maxima fall back to 1, so an empty chart still gets ticks 0
    // to 1 and every later division has a positive end.
    if (!(largest > 0) || !std::isfinite(largest)) {
        largest = 1;
    }
    // Example: largest 37 gives rough 6.17 and power 1. Step 1 (37 steps) and step 2 (18.5) are
    // too many; step 5 gives 7.4 ≤ 8, so the ticks run 0, 5, …, 40.
    const double rough = largest / 6;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    // Factor 10 always ends the search: power ≤ rough < 10·power, so largest / (10·power) < 6.
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (largest / step <= 8) {
            break;
        }
    }
    std::vector<double> ticks;
    // The last tick is the first multiple of step at or above largest; the tolerance of a
    // billionth of a step stops rounding in i*step from adding one more tick (for largest 1 with
    // step 0.2, 5·0.2 still ends the list).
    for (int i = 0;; ++i) {
        const double tick = i * step;
        ticks.push_back(tick);
        if (tick >= largest - step * 1e-9) {
            break;
        }
    }
    return ticks;
}

std::string curveChartSvg(const std::vector<ChartCurve>& curves) {
    // Starting both maxima at 0 keeps the origin on both axes; negative values are clamped to the
    // plot edge by x and y.
    double longest = 0;
    double highest = 0;
    bool anyPoint = false;
    for (const auto& curve : curves) {
        for (const auto& point : curve.points) {
            longest = std::max(longest, point.seconds);
            highest = std::max(highest, point.force);
            anyPoint = true;
        }
    }
    const auto timeTicks = axisTicks(longest);
    const auto forceTicks = axisTicks(highest);
    // The last tick, not the data maximum, spans the full plot, so the top tick lands exactly on
    // the frame.
    const double timeEnd = timeTicks.back();
    const double forceEnd = forceTicks.back();
    // Because ticks start at 0, the second tick equals the step, which tickLabel uses to choose
    // label decimals.
    const double timeStep = timeTicks.size() > 1 ? timeTicks[1] : 1;
    const double forceStep = forceTicks.size() > 1 ? forceTicks[1] : 1;
    // Example: with a last time tick of 40 s, 10 s maps to 76 + 0.25·804 = 277. In y the axis runs
    // downward, so force 0 sits at 372 and forceEnd at 20.
    const auto x = [&](double seconds) { return left + std::clamp(seconds / timeEnd, 0.0, 1.0) * plotWidth; };
    const auto y = [&](double force) {
        return top + plotHeight - std::clamp(force / forceEnd, 0.0, 1.0) * plotHeight;
    };

    std::string svg = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 "
                      + coordinate(chartWidth) + " " + coordinate(chartHeight)
                      + "\" role=\"img\" aria-label=\"试件曲线\">";
    // Grid lines are emitted first so the frame, curves and legend drawn later lie over them.
    svg += "<g class=\"grid\">";
    for (const double tick : timeTicks) {
        svg += "<line x1=\"" + coordinate(x(tick)) + "\" y1=\"" + coordinate(top) + "\" x2=\""
               + coordinate(x(tick)) + "\" y2=\"" + coordinate(top + plotHeight) + "\"/>";
    }
    for (const double tick : forceTicks) {
        svg += "<line x1=\"" + coordinate(left) + "\" y1=\"" + coordinate(y(tick)) + "\" x2=\""
               + coordinate(left + plotWidth) + "\" y2=\"" + coordinate(y(tick)) + "\"/>";
    }
    svg += "</g><g class=\"axis\">";
    svg += "<rect x=\"" + coordinate(left) + "\" y=\"" + coordinate(top) + "\" width=\""
           + coordinate(plotWidth) + "\" height=\"" + coordinate(plotHeight) + "\" fill=\"none\"/>";
    for (const double tick : timeTicks) {
        svg += "<text x=\"" + coordinate(x(tick)) + "\" y=\"" + coordinate(top + plotHeight + 18)
               + "\" text-anchor=\"middle\">" + tickLabel(tick, timeStep) + "</text>";
    }
    for (const double tick : forceTicks) {
        // Force labels end 6 units left of the frame and sit 4 units below their grid line's y.
        svg += "<text x=\"" + coordinate(left - 6) + "\" y=\"" + coordinate(y(tick) + 4)
               + "\" text-anchor=\"end\">" + tickLabel(tick, forceStep) + "</text>";
    }
    svg += "<text x=\"" + coordinate(left + plotWidth / 2) + "\" y=\"" + coordinate(chartHeight - 8)
           + "\" text-anchor=\"middle\">时间 (s)</text>";
    // The force title is rotated −90° about (16, plot middle), so it reads bottom to top left of
    // the labels.
    svg += "<text x=\"16\" y=\"" + coordinate(top + plotHeight / 2)
           + "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " + coordinate(top + plotHeight / 2)
           + ")\">力 (kN)</text>";
    svg += "</g>";
    // The 无曲线 note appears when no curve has a single point, including an empty curve list.
    if (!anyPoint) {
        svg += "<text class=\"empty\" x=\"" + coordinate(left + plotWidth / 2) + "\" y=\""
               + coordinate(top + plotHeight / 2) + "\" text-anchor=\"middle\">无曲线</text>";
    }
    // The legend in the plot's upper left corner, where a load curve begins low.
    std::size_t drawn = 0;
    for (const auto& curve : curves) {
        drawn += curve.points.empty() ? 0 : 1;
    }
    // The box counts only curves that get a legend entry: 10 plus 24 per entry, e.g. three curves
    // give height 82, matching the 24-unit legendY steps below.
    if (drawn > 0) {
        svg += "<rect class=\"legend-box\" x=\"" + coordinate(left + 8) + "\" y=\"" + coordinate(top + 6)
               + "\" width=\"210\" height=\"" + coordinate(10 + 24.0 * static_cast<double>(drawn)) + "\"/>";
    }
    // The first legend baseline is 24 below the plot top; each drawn curve moves it 24 further
    // down.
    double legendY = top + 24;
    for (const auto& curve : curves) {
        if (curve.points.empty()) {
            continue;
        }
        const std::string colour = specimenColour(curve.specimen);
        std::string path;
        // Reserving about 14 characters per point avoids repeated growth of the path string.
        path.reserve(curve.points.size() * 14);
        // The peak is the first point with the greatest force: the strict > keeps the earliest one
        // on ties.
        const lab::CurvePoint* peak = &curve.points.front();
        for (const auto& point : curve.points) {
            // path.empty() is tested before appending, so only the first point starts with M
            // (move) and later ones add L (line).
            path += path.empty() ? "M" : "L";
            path += coordinate(x(point.seconds)) + " " + coordinate(y(point.force));
            if (point.force > peak->force) {
                peak = &point;
            }
        }
        // The legend shows the peak force found in the points, with two decimals, escaped before
        // it enters the text.
        const std::string number = std::to_string(curve.specimen);
        svg += "<path class=\"curve\" data-specimen=\"" + number + "\" stroke=\"" + colour + "\" d=\"" + path
               + "\"/>";
        svg += "<circle class=\"peak\" cx=\"" + coordinate(x(peak->seconds)) + "\" cy=\""
               + coordinate(y(peak->force)) + "\" r=\"3.5\" fill=\"" + colour + "\"/>";
        const double legendX = left + 16;
        svg += "<g class=\"legend\"><line x1=\"" + coordinate(legendX) + "\" y1=\"" + coordinate(legendY - 4)
               + "\" x2=\"" + coordinate(legendX + 22) + "\" y2=\"" + coordinate(legendY - 4) + "\" stroke=\""
               + colour + "\"/><text x=\"" + coordinate(legendX + 28) + "\" y=\"" + coordinate(legendY)
               + "\">第" + number + "块 " + htmlEscaped(platform::formatFixed(peak->force, 2))
               + " kN</text></g>";
        legendY += 24;
    }
    svg += "</svg>";
    return svg;
}

} // namespace vamo::labweb
