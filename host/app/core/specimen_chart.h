#pragma once

#include "host/app/core/run_interfaces.h"

#include <string>

namespace vamo::host {

// Axes that show a curve up to these largest values large: ten steps of 1, 2 or 5 times a power of ten
// on each (a view of one specimen).
ChartAxes fittedAxes(double largestTime, double largestForce);

// Draws a recorded specimen on a chart: its curve, its peak mark labelled "最大力 <peakText>kN", and
// axes that hold it: the run's (40 s and 1000 kN, grown as the run grows them) or fitted to it.
void drawSpecimen(RunChart& chart, const RecordedSpecimen& specimen, const std::string& peakText,
                  bool fitted);

} // namespace vamo::host
