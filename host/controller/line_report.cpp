/*
 * Builds the line-diagnostic log texts from receive counters. afterDelivery compares the counters
 * with the last reported snapshot and, when a report is due, returns every counter with its growth
 * and then replaces the snapshot and the report time; totals gives the plain counts.
 */
#include "host/controller/line_report.h"

namespace vamo::controller {

namespace {

// The sum of the three trouble counters; framesDecoded is left out, so clean traffic alone never
// causes a report.
std::uint64_t trouble(const ReceiveCounters& counters) {
    return counters.bytesDroppedByResync + counters.framesOfUnknownType + counters.deliveriesDroppedByGuard;
}

// Formats the growth since the last report, e.g. now 120 and before 100 give " (+20)".
std::string grown(std::uint64_t now, std::uint64_t before) {
    return " (+" + std::to_string(now - before) + ")";
}

} // namespace

std::optional<std::string> LineReport::afterDelivery(const ReceiveCounters& counters, Clock::time_point now) {
    // Nothing is returned when the trouble sum is unchanged, or when the last report was less than
    // interval_ ago; the first report is never held back, since lastReport_ starts empty.
    if (trouble(counters) == trouble(reported_) || (lastReport_ && now - *lastReport_ < interval_)) {
        return std::nullopt;
    }
    std::string text = "line: " + std::to_string(counters.framesDecoded) + " frames decoded"
                       + grown(counters.framesDecoded, reported_.framesDecoded) + ", "
                       + std::to_string(counters.bytesDroppedByResync) + " bytes dropped by resynchronisation"
                       + grown(counters.bytesDroppedByResync, reported_.bytesDroppedByResync) + ", "
                       + std::to_string(counters.framesOfUnknownType) + " frames of unknown type"
                       + grown(counters.framesOfUnknownType, reported_.framesOfUnknownType) + ", "
                       + std::to_string(counters.deliveriesDroppedByGuard) + " deliveries dropped"
                       + grown(counters.deliveriesDroppedByGuard, reported_.deliveriesDroppedByGuard);
    // The snapshot and time move only when a text is returned, so growth held back by the interval
    // still appears in the next report.
    reported_ = counters;
    lastReport_ = now;
    return text;
}

std::string LineReport::totals(const ReceiveCounters& counters) {
    return "line totals: " + std::to_string(counters.framesDecoded) + " frames decoded, "
           + std::to_string(counters.bytesDroppedByResync) + " bytes dropped by resynchronisation, "
           + std::to_string(counters.framesOfUnknownType) + " frames of unknown type, "
           + std::to_string(counters.deliveriesDroppedByGuard) + " deliveries dropped";
}

} // namespace vamo::controller
