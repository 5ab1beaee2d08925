/*
 * Answers every report request with a message box saying printing is not available, captioned by
 * the action; the arguments are ignored.
 */
#include "host/records/browser/pending_report_actions.h"

namespace vamo::records {

void PendingReportActions::print(const std::filesystem::path&, int, bool) {
    dialogs_.message(notAvailableText, "打  印");
}

void PendingReportActions::editHeadings(int) {
    dialogs_.message(notAvailableText, "表头设置");
}

} // namespace vamo::records
