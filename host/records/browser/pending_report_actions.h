#pragma once

#include "host/records/report_actions.h"
#include "platform/dialogs.h"

namespace vamo::records {

// The report actions until report printing is part of the station: each says so in a message box.
class PendingReportActions : public ReportActions {
public:
    explicit PendingReportActions(platform::Dialogs& dialogs) : dialogs_(dialogs) {}

    void print(const std::filesystem::path& groupFile, int methodIndex, bool withCurves) override;
    void editHeadings(int methodIndex) override;

    static constexpr std::string_view notAvailableText = "报告打印功能尚未提供";

private:
    platform::Dialogs& dialogs_;
};

} // namespace vamo::records
