#pragma once

#include "record_files/method_records.h"

#include <optional>
#include <span>
#include <string_view>

namespace vamo::methods {

// The test methods of the station's 试验选择 menu and of the record browser (their records are known below
// the host, in record_files/, by the same id).
using record_files::BrowserColumns;
using record_files::gridVisibleColumns;
using record_files::MethodId;

// The scale of the load-time chart a method shows when it is bound, in place of the one it finds: force in
// kN on the left axis, time in s along the bottom.
struct MethodChartAxes {
    double forceMinimum;
    double forceMaximum;
    double forceIncrement;
    double timeMinimum;
    double timeMaximum;
    double timeIncrement;
    std::string_view forceTitle;

    bool operator==(const MethodChartAxes&) const = default;
};

// Everything the host knows of one test method. Texts are kept exactly as stations and stored files
// have them (the status-bar name and the record name differ for some methods).
struct TestMethod {
    MethodId id;

    // The 试验选择 menu: the action's object name, its caption and the name the status bar shows.
    std::string_view menuItem;
    std::string_view caption;
    std::string_view statusName;
    // Base name of the plug-in library in the dll folder. A method that is not delivered has no plug-in
    // built from this source; the host still looks for its library and reports it missing.
    std::string_view library;
    bool delivered;
    // Binding it unticks the other methods of the radio group.
    bool inRadioGroup;
    // The chart axes it sets before its plug-in binds; none: the chart keeps its axes.
    std::optional<MethodChartAxes> ownChartAxes = std::nullopt;

    // The records: the name a group file carries as 试件类型 and the prefix of its file name; the catalogue
    // fills them from record_files::methodRecords(id).
    std::string_view recordName = {};
    std::string_view recordPrefix = {};
    // The report: the heading table in print/print_tab.mdb, the template relative to the program folder,
    // and the default title and standard line of the heading editor (empty: no defaults).
    std::string_view headingTable;
    std::string_view reportTemplate;
    std::string_view defaultTitle;
    std::string_view defaultStandard;

    // What the record browser's grid shows of its groups (from record_files, as the record name).
    const BrowserColumns* browserColumns = nullptr;
};

// Every method, in the order of the 试验选择 menu.
//
// The pasteflex plug-in (水泥净浆抗折, prefix "JJKZ-") is built and delivered as a library that a
// station may load by other means, but it has no row here: the station's menu lists these seventeen
// fixed entries and has none for it, so the host neither offers nor lists it.
std::span<const TestMethod> menuMethods();

// The methods in the order of the record browser's method list (烧结普通砖抗折 before 烧结普通砖抗压).
std::span<const MethodId> browserMethods();

const TestMethod& testMethod(MethodId id);

// The method whose group files carry `recordName` as 试件类型, or nullptr.
const TestMethod* findByRecordName(std::string_view recordName);

// The method whose plug-in library is `library`, or nullptr.
const TestMethod* findByLibrary(std::string_view library);

} // namespace vamo::methods
