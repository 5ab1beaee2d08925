/*
 * Converts between system_clock instants and local calendar time through the platform's reentrant
 * localtime variant, so no shared static tm is used.
 */
#include "platform/local_time.h"

#include <cstdio>

namespace vamo::platform {

std::tm localTime(std::time_t instant) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &instant);
#else
    localtime_r(&instant, &local);
#endif
    return local;
}

std::string formatLocalTime(std::chrono::system_clock::time_point instant, const char* format) {
    const std::tm local = localTime(std::chrono::system_clock::to_time_t(instant));
    char text[64]{};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

std::optional<std::chrono::system_clock::time_point> parseLocalDateTime(std::string_view text) {
    const std::string whole(text);
    std::tm local{};
    int consumed = 0;
    // %n stores how many characters were consumed, so any text after the seconds makes consumed
    // differ from the size and the text is rejected.
    if (std::sscanf(whole.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &local.tm_year, &local.tm_mon, &local.tm_mday,
                    &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed)
            != 6
        || consumed != static_cast<int>(whole.size())) {
        return std::nullopt;
    }
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    // -1 lets mktime decide whether daylight saving applies; mktime also normalises out-of-range
    // fields, such as month 13, instead of failing.
    local.tm_isdst = -1;
    const std::time_t instant = std::mktime(&local);
    if (instant == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(instant);
}

} // namespace vamo::platform
