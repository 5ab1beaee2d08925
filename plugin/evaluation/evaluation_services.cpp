/*
 * Gives the current local time as text: year-month-day, then hours:minutes:seconds.
 */
#include "plugin/evaluation/evaluation_services.h"

#include "platform/local_time.h"

namespace vamo::evaluation {

std::string localDateTime() {
    return platform::formatLocalTime(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S");
}

} // namespace vamo::evaluation
