#pragma once

#include "lab/curve_outline.h"

#include <string>
#include <vector>

// The load curves of a group drawn on one chart as SVG: force in kN over time in s, one path per specimen
// in a colour of its own, the peak marked.
namespace vamo::labweb {

struct ChartCurve {
    int specimen = 0;
    std::vector<lab::CurvePoint> points;
};

// The colour of a specimen's curve (#rrggbb), the same on the chart and in the tables.
const char* specimenColour(int specimen);

// The chart as an <svg> element that scales to its box. A curve without points is not drawn.
std::string curveChartSvg(const std::vector<ChartCurve>& curves);

// Tick values from 0 to at least `largest`: about five to eight steps of 1, 2 or 5 times a power of ten.
std::vector<double> axisTicks(double largest);

} // namespace vamo::labweb
