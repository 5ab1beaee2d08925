#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vamo::platform {

// The local calendar time of an instant.
std::tm localTime(std::time_t instant);

// An instant in local time, formatted by strftime's `format` ("%Y-%m-%d %H:%M:%S").
std::string formatLocalTime(std::chrono::system_clock::time_point instant, const char* format);

// The instant a local time "yyyy-MM-dd hh:mm:ss" names; nullopt for any other text.
std::optional<std::chrono::system_clock::time_point> parseLocalDateTime(std::string_view text);

} // namespace vamo::platform
