#include "platform/local_time.h"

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

} // namespace vamo::platform
