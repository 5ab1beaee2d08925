/*
 * Draws a recorded specimen's curve and peak mark on a RunChart, then picks axes that hold the
 * curve: fitted to it, or the run's starting axes grown until both largest values fit.
 */
#include "host/app/core/specimen_chart.h"

#include "platform/number_text.h"

#include <algorithm>
#include <cmath>

namespace vamo::host {

namespace {

// Ten steps of 1, 2 or 5 times a power of ten that cover 110% of the largest value. Example: 37
// gives wanted 4.07 and magnitude 1; factor 5 is the first at or above 4.07, so the step is 5 and
// the maximum is 50. For wanted 6 no factor fits, so the step is 10 and the maximum is 100. A
// largest value of 0 is raised to 1, which gives a step of 0.1 and a maximum of 1; this floor also
// keeps log10 away from zero.
AxisScale fittedScale(double largest) {
    const double wanted = std::max(largest * 1.1, 1.0) / 10.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(wanted)));
    double step = magnitude * 10.0;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (magnitude * factor >= wanted) {
            step = magnitude * factor;
            break;
        }
    }
    return {0, step * 10.0, step, false};
}

} // namespace

ChartAxes fittedAxes(double largestTime, double largestForce) {
    ChartAxes axes;
    axes.time = fittedScale(largestTime);
    axes.force = fittedScale(largestForce);
    return axes;
}

void drawSpecimen(RunChart& chart, const RecordedSpecimen& specimen, const std::string& peakText,
                  bool fitted) {
    chart.clearSeries();
    double largestTime = 0.0;
    double largestForce = 0.0;
    for (const auto& point : specimen.points) {
        const double seconds = static_cast<double>(point.elapsedMs) / 1000.0;
        // A force text that does not parse is drawn at 0.
        const double force = platform::parseFloatingPoint(point.force).value_or(0.0);
        chart.addCurvePoint(seconds, force);
        largestTime = std::max(largestTime, seconds);
        largestForce = std::max(largestForce, force);
    }
    ChartAxes axes;
    if (fitted) {
        axes = fittedAxes(largestTime, largestForce);
    } else {
        axes.resetForRun();
        // The loop runs while either value lies above its axis maximum, so growFor is called as
        // often as the curve needs.
        while (largestTime > axes.time.maximum || largestForce > axes.force.maximum) {
            axes.growFor(largestTime, largestForce);
        }
    }
    chart.showAxes(axes);
    // The peak time is kept in milliseconds and is shown in seconds, like the curve points.
    chart.addPeakMark(specimen.peakTimeMs / 1000.0f, specimen.peakForce, "最大力 " + peakText + "kN");
}

} // namespace vamo::host
