/*
 * Declares one Qt logging category for each log area and routes the station's log messages to
 * them. categoryOf maps an area to its category, and installQtLogSink registers a sink that writes
 * each message to the matching Qt macro for its level.
 */
#include "host/app/log_categories.h"

#include "platform/log.h"
#include "platform/ui/qt_text.h"

Q_LOGGING_CATEGORY(vamoSerial, "vamo.serial", QtInfoMsg)
Q_LOGGING_CATEGORY(vamoRun, "vamo.run", QtInfoMsg)
Q_LOGGING_CATEGORY(vamoPlugin, "vamo.plugin", QtInfoMsg)
Q_LOGGING_CATEGORY(vamoStorage, "vamo.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(vamoLink, "vamo.link", QtInfoMsg)
Q_LOGGING_CATEGORY(vamoRecords, "vamo.records", QtInfoMsg)

namespace vamo::platform {

namespace {

const QLoggingCategory& categoryOf(LogArea area) {
    switch (area) {
    case LogArea::Serial:
        return vamoSerial();
    case LogArea::Run:
        return vamoRun();
    case LogArea::Plugin:
        return vamoPlugin();
    case LogArea::Storage:
        return vamoStorage();
    case LogArea::Link:
        return vamoLink();
    case LogArea::Records:
        return vamoRecords();
    }
    // Reached only for a value outside the enumeration, which is logged under the run category.
    return vamoRun();
}

} // namespace

void installQtLogSink() {
    setLogSink([](LogArea area, LogLevel level, std::string_view message) {
        const QLoggingCategory& category = categoryOf(area);
        const QString text = qt(message);
        switch (level) {
        case LogLevel::Debug:
            // noquote() keeps Qt from wrapping the text in quotation marks.
            qCDebug(category).noquote() << text;
            break;
        case LogLevel::Info:
            qCInfo(category).noquote() << text;
            break;
        case LogLevel::Warning:
            qCWarning(category).noquote() << text;
            // A level other than these three writes nothing.
            break;
        }
    });
}

} // namespace vamo::platform
