/*
 * Keeps one process-wide sink in a function-local static; log hands each message to it when one is
 * set, and otherwise prints warnings only.
 */
#include "platform/log.h"

#include <iostream>
#include <utility>

namespace vamo::platform {

namespace {

LogSink& installedSink() {
    static LogSink sink;
    return sink;
}

} // namespace

void setLogSink(LogSink sink) {
    installedSink() = std::move(sink);
}

void log(LogArea area, LogLevel level, std::string_view message) {
    if (const LogSink& sink = installedSink()) {
        sink(area, level, message);
        return;
    }
    if (level == LogLevel::Warning) {
        std::cerr << "vamo." << logAreaName(area) << ": " << message << "\n";
    }
}

std::string_view logAreaName(LogArea area) {
    switch (area) {
    case LogArea::Serial:
        return "serial";
    case LogArea::Run:
        return "run";
    case LogArea::Plugin:
        return "plugin";
    case LogArea::Storage:
        return "storage";
    case LogArea::Link:
        return "link";
    case LogArea::Records:
        return "records";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "station";
}

} // namespace vamo::platform
