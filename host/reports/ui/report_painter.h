#pragma once

#include "host/reports/report_layout.h"

#include <filesystem>

class QPagedPaintDevice;
class QPageLayout;

namespace vamo::reports {

// The paper of the report: its size and orientation, no margins (the template places everything).
QPageLayout reportPageLayout(const PageSetup& page);

// Draws every page of the report on a paged device (a printer, the preview's printer, a PDF writer)
// whose coordinates start at the paper's corner. Texts stay texts and curves vector paths.
void paintReport(const ReportDocument& document, QPagedPaintDevice& device);

// Writes the report as a PDF file. The file appears whole or not at all. Throws std::runtime_error
// naming the file when it cannot be written.
void writeReportPdf(const ReportDocument& document, const std::filesystem::path& file);

} // namespace vamo::reports
