/*
 * Fills one group's report without drawing it, and parses the command line that asks for one.
 * build loads the method's template, reads the group record, rewrites print_all.mdb from its
 * specimens and reads that table back for the specimen rows, then reads the headings and fills the
 * template's named texts before layOutReport places them. parseReportCommand turns the argument
 * list into a ReportCommand, and reportMethod resolves its method, falling back to the group
 * file's 试件类型.
 */
#include "host/reports/report_builder.h"

#include "history/group_hash.h"
#include "host/reports/report_data.h"
#include "host/reports/report_headings.h"
#include "host/reports/report_template.h"

#include <stdexcept>

namespace vamo::reports {

ReportBuilder::ReportBuilder(platform::StationFolders folders)
    : folders_(std::move(folders)),
      printAllFile_(folders_.station / "print" / "print_all.mdb") {
}

PreparedReport ReportBuilder::build(const std::filesystem::path& groupFile, const methods::TestMethod& method,
                                    bool withCurves) const {
    // The template is loaded first, so a bad template throws before print_all.mdb is touched.
    const ReportTemplate layout =
        loadReportTemplate(folders_.program / std::string(method.reportTemplate), method.reportTemplate);
    GroupReportData group = readGroupReportData(groupFile, method, withCurves);
    rebuildPrintAll(printAllFile_, folders_.station, group.specimens);
    const ReportHeadings headings =
        readReportHeadings(folders_.station / "print" / "print_tab.mdb", method.headingTable);

    PreparedReport report;
    ReportContent& content = report.content;
    // Keys are the template's text names; the check code is derived from a hash of the group
    // file's content.
    content.texts = {{"Text_bh", group.groupNumber},
                     {"Text_rq", group.testDate},
                     {"Text_name", group.tester},
                     {"Text_yxqd", group.validResult},
                     {"Text_bt", headings.titles.title},
                     {"Text_jcyj", headings.titles.standard},
                     {std::string(checkCodeField), history::checkCode(history::groupContentHash(groupFile))}};
    content.headingRows = headings.rows;
    // The specimen rows come back from print_all.mdb, not straight from group.specimens.
    content.specimens = readPrintAll(printAllFile_);
    content.curves = std::move(group.curves);
    report.document = layOutReport(layout, content);
    return report;
}

bool isReportCommand(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--report") {
            return true;
        }
    }
    return false;
}

ReportCommand parseReportCommand(const std::vector<std::string>& arguments) {
    ReportCommand command;
    bool groupGiven = false;
    bool pdfGiven = false;
    bool methodGiven = false;
    // Throws when the option is last or its value is empty or starts with "--"; otherwise moves i
    // past the value, so the loop skips it.
    const auto valueAfter = [&arguments](std::size_t& i) -> const std::string& {
        if (i + 1 >= arguments.size() || arguments[i + 1].empty() || arguments[i + 1].rfind("--", 0) == 0) {
            throw std::invalid_argument(arguments[i] + " needs a value\n" + std::string(reportCommandUsage));
        }
        return arguments[++i];
    };
    // Every element is checked, so the list must not hold the program path. A repeated --report,
    // --pdf or --method is an unexpected argument, while --curves may repeat. E.g. {"--report",
    // "g.mdb", "--pdf", "r.pdf"} gives no method and no curves.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--report" && !groupGiven) {
            command.groupFile = valueAfter(i);
            groupGiven = true;
        } else if (argument == "--pdf" && !pdfGiven) {
            command.pdfFile = valueAfter(i);
            pdfGiven = true;
        } else if (argument == "--method" && !methodGiven) {
            command.method = valueAfter(i);
            methodGiven = true;
        } else if (argument == "--curves") {
            command.curves = true;
        } else {
            throw std::invalid_argument("unexpected argument \"" + argument + "\"\n"
                                        + std::string(reportCommandUsage));
        }
    }
    if (!groupGiven || !pdfGiven) {
        throw std::invalid_argument(std::string(reportCommandUsage));
    }
    return command;
}

const methods::TestMethod& reportMethod(const ReportCommand& command) {
    std::string name = command.method;
    bool fromFile = false;
    if (name.empty()) {
        name = groupMethodName(command.groupFile);
        fromFile = true;
    }
    if (const methods::TestMethod* method = methods::findByRecordName(name)) {
        return *method;
    }
    std::string known;
    // The error lists the record names of the browser's methods, separated by commas.
    for (const methods::MethodId id : methods::browserMethods()) {
        known += (known.empty() ? "" : ", ") + std::string(methods::testMethod(id).recordName);
    }
    throw std::invalid_argument((fromFile ? "the group file names the method \"" + name
                                                + "\", which has no report; choose one with --method"
                                          : "unknown method \"" + name + "\"")
                                + " (methods: " + known + ")");
}

} // namespace vamo::reports
