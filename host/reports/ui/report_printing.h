#pragma once

#include "host/events/station_events.h"
#include "host/reports/report_actions.h"
#include "host/reports/report_layout.h"
#include "platform/dialogs.h"
#include "platform/station_folder.h"

#include <filesystem>

namespace vamo::reports {

// The report printing behind the record browser's 打  印, 曲线打印 and 表头设置.
class ReportPrinting : public ReportActions {
public:
    ReportPrinting(platform::StationFolders folders, platform::Dialogs& dialogs);

    // A group file that is gone shows "选择试验纪录" / "没选择数据记录"; a template, group file or heading
    // database that cannot be read shows its error. Nothing else is changed then.
    void print(const std::filesystem::path& groupFile, methods::MethodId method, bool withCurves) override;
    // An edit that changed the headings is an entry headings-edited (method, table, before, after) when
    // the events are set.
    void editHeadings(methods::MethodId method) override;

    void setEvents(const events::StationEvents* events) { events_ = events; }

protected:
    // Shows the filled report; the print preview unless a test looks at the report instead.
    virtual void showReport(const ReportDocument& document);

private:
    platform::StationFolders folders_;
    platform::Dialogs& dialogs_;
    const events::StationEvents* events_ = nullptr;
};

} // namespace vamo::reports
