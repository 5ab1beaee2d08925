#pragma once

#include <QLoggingCategory>

// The station's logging categories, one per area of platform/log.h (the host's only: a plug-in keeps
// nothing of its own in Qt). Information and warnings are on by
// default, debug messages off; QT_LOGGING_RULES switches them (for example "vamo.serial.debug=true").
Q_DECLARE_LOGGING_CATEGORY(vamoSerial)
Q_DECLARE_LOGGING_CATEGORY(vamoRun)
Q_DECLARE_LOGGING_CATEGORY(vamoPlugin)
Q_DECLARE_LOGGING_CATEGORY(vamoStorage)
Q_DECLARE_LOGGING_CATEGORY(vamoLink)
Q_DECLARE_LOGGING_CATEGORY(vamoRecords)

namespace vamo::platform {

// Routes platform::log() to the categories above.
void installQtLogSink();

} // namespace vamo::platform
