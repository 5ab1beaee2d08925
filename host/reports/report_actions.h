#pragma once

#include "host/methods/method_catalogue.h"

#include <filesystem>

namespace vamo::reports {

// What the record browser asks of the report printing: the browser finds the group file of the selected
// row (and reports a missing one itself); the printing renders the report and edits the headings.
class ReportActions {
public:
    virtual ~ReportActions() = default;
    // 打  印: the report of `groupFile` with the template of `method`, with the specimens' curves when
    // 曲线打印 is ticked.
    virtual void print(const std::filesystem::path& groupFile, methods::MethodId method, bool withCurves) = 0;
    // 表头设置: the heading editor of `method`, shown modally.
    virtual void editHeadings(methods::MethodId method) = 0;
};

} // namespace vamo::reports
