/*
 * Turns two PostgreSQL array literals into chart points and thins a long list of points to an
 * outline. numberElements splits a literal at commas into optional numbers, curvePoints pairs the
 * two lists index by index, and curveOutline keeps the end points plus the extreme forces of each
 * bucket.
 */
#include "lab/curve_outline.h"

#include <charconv>
#include <optional>

namespace vamo::lab {
namespace {

// The elements of a one-dimensional number array literal; none for NULL and for a text that is no number.
std::vector<std::optional<double>> numberElements(std::string_view array) {
    std::vector<std::optional<double>> numbers;
    // Text without surrounding braces gives no elements, so the curve comes out empty; "{}" gives
    // none as well.
    if (array.size() < 2 || array.front() != '{' || array.back() != '}') {
        return numbers;
    }
    array = array.substr(1, array.size() - 2);
    while (!array.empty()) {
        const std::size_t comma = array.find(',');
        const std::string_view element = array.substr(0, comma);
        double value = 0;
        const auto [end, error] = std::from_chars(element.data(), element.data() + element.size(), value);
        // from_chars must consume the whole element, so "NULL", " 1" and "1x" each become an empty
        // entry that still keeps its position.
        const bool whole = error == std::errc() && end == element.data() + element.size();
        numbers.push_back(whole ? std::optional<double>(value) : std::nullopt);
        if (comma == std::string_view::npos) {
            break;
        }
        array.remove_prefix(comma + 1);
    }
    return numbers;
}

} // namespace

std::vector<CurvePoint> curvePoints(std::string_view runTimeArray, std::string_view pressArray) {
    const auto times = numberElements(runTimeArray);
    const auto forces = numberElements(pressArray);
    std::vector<CurvePoint> points;
    const std::size_t count = std::min(times.size(), forces.size());
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (times[i] && forces[i]) {
            // run_time is stored in milliseconds, so 200 becomes 0.2 s.
            points.push_back({*times[i] / 1000.0, *forces[i]});
        }
    }
    return points;
}

std::vector<CurvePoint> curveOutline(const std::vector<CurvePoint>& points, std::size_t buckets) {
    // With 2 * buckets + 2 points or fewer the outline could not be shorter, and buckets 0 means
    // no thinning.
    if (buckets == 0 || points.size() <= 2 * buckets + 2) {
        return points;
    }
    std::vector<CurvePoint> outline;
    outline.reserve(2 * buckets + 2);
    outline.push_back(points.front());
    // Buckets over the points between the first and the last, of nearly equal size.
    const std::size_t inner = points.size() - 2;
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        // For example, 10 inner points in 4 buckets give begins 1, 3, 6, 8 and ends 3, 6, 8, 11,
        // with each end exclusive.
        const std::size_t begin = 1 + inner * bucket / buckets;
        const std::size_t end = 1 + inner * (bucket + 1) / buckets;
        if (begin == end) {
            continue;
        }
        std::size_t lowest = begin;
        std::size_t highest = begin;
        for (std::size_t i = begin + 1; i < end; ++i) {
            // Strict comparisons keep the first index of a tied extreme, which is why a shared
            // peak is kept as its first point.
            if (points[i].force < points[lowest].force) {
                lowest = i;
            }
            if (points[i].force > points[highest].force) {
                highest = i;
            }
        }
        // The two extremes are added in index order so the outline keeps the curve's order, and a
        // bucket of equal forces adds a single point.
        outline.push_back(points[std::min(lowest, highest)]);
        if (lowest != highest) {
            outline.push_back(points[std::max(lowest, highest)]);
        }
    }
    outline.push_back(points.back());
    return outline;
}

} // namespace vamo::lab
