/*
 * Sets the manual scales of the load-time chart: fixed presets for a run start and for the system
 * range, a method's own axes, and stepwise growth while a curve is recorded.
 */
#include "host/app/core/chart_axes.h"

namespace vamo::host {

// This sets the same values as applySystemRange but also turns both automatic maximums off.
void ChartAxes::resetForRun() {
    time.maximum = 40;
    time.increment = 5;
    force.maximum = 1000;
    force.increment = 100;
    time.automaticMaximum = false;
    force.automaticMaximum = false;
}

void ChartAxes::applySystemRange() {
    time.maximum = 40;
    time.increment = 5;
    force.maximum = 1000;
    force.increment = 100;
}

void ChartAxes::applyMethodAxes(const methods::MethodChartAxes& own) {
    forceTitle = own.forceTitle;
    force.minimum = own.forceMinimum;
    force.maximum = own.forceMaximum;
    force.increment = own.forceIncrement;
    time.minimum = own.timeMinimum;
    time.maximum = own.timeMaximum;
    time.increment = own.timeIncrement;
}

// Grows by one step per call, not to fit the curve: time 40 with a largest time of 52 becomes 45
// with increment 4.5, and force 1000 becomes 1050 with increment 105. Both automatic maximums are
// turned off on every call.
void ChartAxes::growFor(double largestTime, double largestForce) {
    time.automaticMaximum = false;
    force.automaticMaximum = false;
    if (largestTime > time.maximum) {
        time.maximum += 5;
        time.increment = time.maximum / 10;
    }
    if (largestForce > force.maximum) {
        force.maximum += 50;
        force.increment = force.maximum / 10;
    }
}

} // namespace vamo::host
