#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// A stored load curve as points for a chart, and its outline: few enough points for a screen, the peak kept.
namespace vamo::lab {

struct CurvePoint {
    double seconds = 0; // run_time, stored in ms
    double force = 0; // press, kN

    bool operator==(const CurvePoint&) const = default;
};

// The points of a curve from its stored arrays (PostgreSQL literals such as "{0,200,400}" and
// "{0.5,1.25,NULL}"), in stored order. A point whose time or force is null or no number is left out; the
// longer array's surplus too.
std::vector<CurvePoint> curvePoints(std::string_view runTimeArray, std::string_view pressArray);

// At most about 2 * `buckets` + 2 of `points`, in their order: the first and the last point, and from each
// of `buckets` runs of neighbouring points its lowest and its highest force. The highest force of the whole
// curve is always among them (its first point when several share it). Fewer points come back unchanged.
std::vector<CurvePoint> curveOutline(const std::vector<CurvePoint>& points, std::size_t buckets);

} // namespace vamo::lab
