/*
 * Turns group numbers and dates into numbers that can be compared, for the browser's filter. A
 * group number is read from the digits at its end, a stored yyyymmdd date is read as a plain
 * integer, and a yyyy-m-d grid entry goes through a strict parse that checks the calendar.
 * GroupFilter::passes compares a group against the range of its own kind, with both ends included.
 */
#include "host/records/group_filter.h"

#include "platform/number_text.h"

#include <limits>

namespace vamo::records {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads 1..maxDigits digits at `text`; advances past them.
std::optional<int> readDigits(std::string_view& text, std::size_t minDigits, std::size_t maxDigits) {
    std::size_t length = 0;
    while (length < text.size() && isDigit(text[length])) {
        ++length;
    }
    if (length < minDigits || length > maxDigits) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(length);
    return value;
}

bool skip(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

} // namespace

std::int32_t trailingGroupNumber(std::string_view text) {
    constexpr std::int32_t none = std::numeric_limits<std::int32_t>::max();
    // Walks back over the trailing digits: "A12" stops at begin 1 and parses "12". A text that
    // ends in a non-digit leaves an empty run, which the header maps to none.
    std::size_t begin = text.size();
    while (begin > 0 && isDigit(text[begin - 1])) {
        --begin;
    }
    return platform::parseInteger(text.substr(begin)).value_or(none);
}

std::int64_t storedDateNumber(std::string_view text) {
    return platform::parseInteger64(text).value_or(0);
}

std::int64_t dayNumber(int year, int month, int day) {
    return static_cast<std::int64_t>(year) * 10000 + month * 100 + day;
}

std::string shownDate(std::string_view stored) {
    if (stored.size() != 8) {
        return std::string(stored);
    }
    for (const char c : stored) {
        if (!isDigit(c)) {
            return std::string(stored);
        }
    }
    std::string shown;
    shown.reserve(10);
    shown.append(stored.substr(0, 4))
        .append("-")
        .append(stored.substr(4, 2))
        .append("-")
        .append(stored.substr(6, 2));
    return shown;
}

std::optional<std::int64_t> gridDateNumber(std::string_view shown) {
    const auto year = readDigits(shown, 4, 4);
    if (!year || !skip(shown, '-')) {
        return std::nullopt;
    }
    const auto month = readDigits(shown, 1, 2);
    if (!month || !skip(shown, '-')) {
        return std::nullopt;
    }
    const auto day = readDigits(shown, 1, 2);
    // The day is checked against its month only once the whole text is used up. "2023-2-29" fails
    // because 2023 is not a leap year, while "2024-02-29" gives 20240229.
    if (!day || !shown.empty() || *month < 1 || *month > 12 || *year < 1 || *day < 1
        || *day > daysInMonth(*year, *month)) {
        return std::nullopt;
    }
    return dayNumber(*year, *month, *day);
}

bool GroupFilter::passes(std::string_view groupNumber, std::string_view storedDate) const {
    if (kind == Kind::Number) {
        const std::int32_t number = trailingGroupNumber(groupNumber);
        // Edits without trailing digits map to INT32_MAX. So an empty numberTo admits every
        // number, while an empty numberFrom admits only numbers that also map to INT32_MAX.
        return trailingGroupNumber(numberFrom) <= number && number <= trailingGroupNumber(numberTo);
    }
    const std::int64_t date = storedDateNumber(storedDate);
    // A stored date that does not parse becomes 0, so it passes only a range whose dateFrom is 0
    // or less.
    return dateFrom <= date && date <= dateTo;
}

} // namespace vamo::records
