#pragma once

#include "host/reports/report_layout.h"
#include "platform/dialogs.h"

class QWidget;

namespace vamo::reports {

// The report in Qt's print preview, opened maximized and modal; the user prints from it (the print
// dialog offers the printers) or saves the report as a PDF file (保存为PDF on the preview's tool bar).
void showReportPreview(const ReportDocument& document, platform::Dialogs& dialogs, QWidget* parent);

} // namespace vamo::reports
