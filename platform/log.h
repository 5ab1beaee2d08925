#pragma once

#include <functional>
#include <string_view>

// The station's one way to log. The display-free code calls log(); the program installs a sink that
// routes each area to a Qt logging category ("vamo.serial", ...), where it can be switched on and off.
namespace vamo::platform {

enum class LogArea { Serial, Run, Plugin, Storage, Link, Records };
enum class LogLevel { Debug, Info, Warning };

using LogSink = std::function<void(LogArea, LogLevel, std::string_view message)>;

// The sink for every later message; an empty sink restores the default, which writes warnings to
// standard error and drops the rest.
void setLogSink(LogSink sink);

void log(LogArea area, LogLevel level, std::string_view message);
inline void logWarning(LogArea area, std::string_view message) {
    log(area, LogLevel::Warning, message);
}
inline void logInfo(LogArea area, std::string_view message) {
    log(area, LogLevel::Info, message);
}

// "serial", "run", ...: the last part of the area's category name.
std::string_view logAreaName(LogArea area);

} // namespace vamo::platform
