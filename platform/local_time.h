#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace vamo::platform {

// The local calendar time of an instant.
std::tm localTime(std::time_t instant);

// An instant in local time, formatted by strftime's `format` ("%Y-%m-%d %H:%M:%S").
std::string formatLocalTime(std::chrono::system_clock::time_point instant, const char* format);

} // namespace vamo::platform
