#pragma once

#include "host/methods/method_catalogue.h"
#include "host/reports/report_layout.h"
#include "platform/station_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vamo::reports {

// The template text that prints the group's check code: the first 12 hex digits of its content hash, by
// which `vamodesk --verify --code` finds the group and tells whether its record still matches. Templates
// may have it; none must.
inline constexpr std::string_view checkCodeField = "Text_jym";

struct PreparedReport {
    ReportContent content;
    ReportDocument document;
};

// The report of one group, filled as 打  印 fills it, without drawing: the method's template, the six
// texts of the group and its check code, print_all.mdb made anew with one row per specimen and read back for
// the specimen table, the headings of print/print_tab.mdb, and with curves the curves of specimens 1 to 6.
class ReportBuilder {
public:
    // The report template comes from the program folder, print_all.mdb and the headings from the
    // station folder.
    explicit ReportBuilder(platform::StationFolders folders);

    // Where print_all.mdb is made; print/print_all.mdb of the station folder unless set.
    void setPrintAllFile(std::filesystem::path file) { printAllFile_ = std::move(file); }

    // Throws TemplateError for a missing or malformed template (checked before anything is written),
    // storage errors for a group file that cannot be read.
    PreparedReport build(const std::filesystem::path& groupFile, const methods::TestMethod& method,
                         bool withCurves) const;

private:
    platform::StationFolders folders_;
    std::filesystem::path printAllFile_;
};

// `vamodesk --report <group file> --pdf <out.pdf> [--curves] [--method <method name>]`.
struct ReportCommand {
    std::filesystem::path groupFile;
    std::filesystem::path pdfFile;
    bool curves = false;
    std::string method; // empty: the method named by the group file's 试件类型
};

inline constexpr std::string_view reportCommandUsage =
    "usage: vamodesk --report <group file> --pdf <out.pdf> [--curves] [--method <method name>]";

// Whether the arguments ask for a report (one of them is --report).
bool isReportCommand(int argc, const char* const* argv);

// Throws std::invalid_argument with a message for arguments that do not make a report command.
ReportCommand parseReportCommand(const std::vector<std::string>& arguments);

// The method of the report: the one whose record name is given, else the one named by the file's 试件类型.
// Throws std::invalid_argument naming the known methods for a name that is none of them.
const methods::TestMethod& reportMethod(const ReportCommand& command);

} // namespace vamo::reports
