/*
 * Runs a report from the command line. It parses the arguments, checks that the group record file
 * exists, and builds the report with a print-all database in a temporary folder. It then writes
 * the PDF. It exits with 2 for bad arguments, 1 for any failure while building or writing, and 0
 * on success.
 */
#include "host/reports/ui/report_command.h"

#include "host/methods/method_catalogue.h"
#include "host/reports/report_builder.h"
#include "host/reports/ui/report_painter.h"
#include "platform/station_folder.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace vamo::reports {

int runReportCommand(int argc, char** argv) {
    // Picks the offscreen platform unless the caller already chose one. This must happen before
    // QGuiApplication is created.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ReportCommand command;
    try {
        command = parseReportCommand(arguments);
    } catch (const std::invalid_argument& error) {
        std::cerr << "vamodesk: " << error.what() << "\n";
        return 2;
    }

    // Arguments are parsed first, so a bad command line fails before Qt starts.
    QGuiApplication application(argc, argv);
    try {
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(command.groupFile, ignored)) {
            throw std::runtime_error("no group record file " + command.groupFile.string());
        }
        const methods::TestMethod& method = reportMethod(command);
        // The folder and the print_all.mdb inside it last only until this block ends.
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            throw std::runtime_error("no temporary folder for the report data");
        }
        ReportBuilder builder(platform::stationFolders());
        builder.setPrintAllFile(std::filesystem::path(scratch.path().toStdString()) / "print_all.mdb");
        const PreparedReport report = builder.build(command.groupFile, method, command.curves);
        writeReportPdf(report.document, command.pdfFile);
    } catch (const std::exception& error) {
        std::cerr << "vamodesk: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace vamo::reports
