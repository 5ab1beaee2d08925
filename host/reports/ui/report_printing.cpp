/*
 * Connects the record browser's report actions to the report builder, the print preview and the
 * heading editor. print builds the report from a group file and shows it. editHeadings opens
 * Tbt_set over a prepared HeadingStore and, when events are set, records a changed heading
 * summary. Each failure is shown through the dialogs and ends the action.
 */
#include "host/reports/ui/report_printing.h"

#include "host/methods/method_catalogue.h"
#include "host/reports/report_builder.h"
#include "host/reports/ui/report_preview.h"
#include "host/reports/ui/tbt_set.h"
#include "platform/dialogs.h"

#include <QApplication>

namespace vamo::reports {

ReportPrinting::ReportPrinting(platform::StationFolders folders, platform::Dialogs& dialogs)
    : folders_(std::move(folders)),
      dialogs_(dialogs) {
}

void ReportPrinting::print(const std::filesystem::path& groupFile, methods::MethodId method,
                           bool withCurves) {
    std::error_code ignored;
    // An error while checking the path is ignored, so a path that cannot be examined counts as a
    // missing file.
    if (!std::filesystem::is_regular_file(groupFile, ignored)) {
        dialogs_.message("选择试验纪录", "没选择数据记录");
        return;
    }
    PreparedReport report;
    // The report is built inside runShowingError; when that reports a failure, the preview is not
    // opened.
    if (!platform::runShowingError(dialogs_, [&] {
            report = ReportBuilder(folders_).build(groupFile, methods::testMethod(method), withCurves);
        })) {
        return;
    }
    showReport(report.document);
}

void ReportPrinting::showReport(const ReportDocument& document) {
    showReportPreview(document, dialogs_, QApplication::activeWindow());
}

void ReportPrinting::editHeadings(methods::MethodId method) {
    const methods::TestMethod& chosen = methods::testMethod(method);
    HeadingStore store(folders_.station, chosen);
    if (!platform::runShowingError(dialogs_, [&store] { store.prepare(); })) {
        return;
    }
    std::string before;
    // The summary before editing is compared with the one after to decide whether anything is
    // recorded; if it cannot be read, it stays empty.
    platform::runShowingError(dialogs_, [&] { before = store.summary(); });
    Tbt_set editor(store, chosen, dialogs_, QApplication::activeWindow());
    editor.exec();
    // Without events, the editor's changes stay in the store but nothing is recorded.
    if (events_ == nullptr) {
        return;
    }
    std::string after;
    if (!platform::runShowingError(dialogs_, [&] { after = store.summary(); }) || after == before) {
        return;
    }
    if (const auto error =
            events_->record(history::kind::headingsEdited, history::DetailJson()
                                                               .text("method", chosen.recordName)
                                                               .text("table", store.table())
                                                               .text("before", before)
                                                               .text("after", after))) {
        dialogs_.error(events::notRecordedText(*error));
    }
}

} // namespace vamo::reports
