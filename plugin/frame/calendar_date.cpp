/*
 * Formats a calendar date as eight digits, year then month then day, each zero-padded, and reads
 * today's local date from the C clock.
 */
#include "plugin/frame/calendar_date.h"

#include "platform/local_time.h"

#include <ctime>

namespace vamo::plugin {
namespace {

std::string twoDigits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

} // namespace

std::string compactDate(const CalendarDate& date) {
    std::string year = std::to_string(date.year);
    // Pads years shorter than four digits. For example, 987 becomes 0987.
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return year + twoDigits(date.month) + twoDigits(date.day);
}

CalendarDate localToday() {
    const std::tm local = platform::localTime(std::time(nullptr));
    // The tm fields count years from 1900 and months from 0, so both are shifted here.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace vamo::plugin
