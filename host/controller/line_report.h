#pragma once

#include "host/controller/receive_buffer.h"

#include <chrono>
#include <optional>
#include <string>

namespace vamo::controller {

// Puts the receive counters into the log so that a noisy line can be diagnosed: whenever the trouble
// counters (bytes dropped by resynchronisation, frames of an unknown type, deliveries dropped) have grown
// since the last report, at most once per interval, and the totals at the end.
class LineReport {
public:
    using Clock = std::chrono::steady_clock;

    explicit LineReport(std::chrono::seconds interval = std::chrono::seconds(10)) : interval_(interval) {}

    // The text to log after a delivery, or nothing.
    std::optional<std::string> afterDelivery(const ReceiveCounters& counters, Clock::time_point now);

    static std::string totals(const ReceiveCounters& counters);

private:
    std::chrono::seconds interval_;
    ReceiveCounters reported_;
    std::optional<Clock::time_point> lastReport_;
};

} // namespace vamo::controller
