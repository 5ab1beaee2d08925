// vamodesk: the host program of the testing station.
#include "history/station_start.h"
#include "history/verify_command.h"
#include "host/app/host_exports.h"
#include "host/app/host_forms.h"
#include "host/app/log_categories.h"
#include "host/app/shutdown_signals.h"
#include "host/app/tvamo_main.h"
#include "host/app/widget_map.h"
#include "host/records/deleted_groups.h"
#include "host/reports/report_builder.h"
#include "host/reports/ui/report_command.h"
#include "platform/dialogs.h"
#include "platform/dynamic_library.h"
#include "platform/file_io.h"
#include "platform/log.h"
#include "platform/product_version.h"
#include "platform/single_instance.h"
#include "platform/station_folder.h"
#include "platform/ui/qt_dialogs.h"

#include <QApplication>
#include <QFontDatabase>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// What a first start copies from the program folder into an empty station folder.
const std::vector<std::filesystem::path> stationTemplates{"db/temp_mdb1.mdb", "db/temp_mdb2.mdb",
                                                          "db/temp_normal1.mdb", "db/temp_normal2.mdb"};

// The files that only their owner writes and the group reads: the settings, the users with their password
// hashes, the lab station key. A start takes the group's write access (and others' access) off those it
// owns.
const std::vector<std::filesystem::path> ownerWrittenFiles{"sys_set.ini", "db/sys_set.mdb",
                                                           "lab-station-key"};

void printHelp() {
    std::cout
        << "usage: vamodesk [--station DIR] [--help] [--version]\n"
           "       vamodesk [--station DIR] --report <group file> --pdf <out.pdf> [--curves]\n"
           "                [--method <method name>]\n"
           "       vamodesk [--station DIR] --verify [--code CODE]\n"
           "\n"
           "Runs the testing station: logs the operator on, opens the serial port of the settings\n"
           "(sys_set.ini of the station folder), polls the load controller and runs the tests of the\n"
           "chosen method. The program files (dll/, print/ templates, db/ templates) lie in the\n"
           "program's folder; the station's data (sys_set.ini, output/, db/, print/ databases,\n"
           "shangchuan/, dev/) in the station folder: --station DIR, else the environment variable\n"
           "VAMODESK_STATION, else the program's folder. A first start in an empty station folder\n"
           "makes its folders and copies the database templates.\n"
           "\n"
           "  --station  the station folder\n"
           "  --help     print this text and exit\n"
           "  --version  print the version and exit\n"
           "  --report   write the report of a group record file as a PDF file and exit, without\n"
           "             login, serial port or display; --curves adds the specimens' curves, --method\n"
           "             names the method when it is not the one the file names\n"
           "  --verify   check the station's history (output/history.mdb) and every group file against\n"
           "             it, reading every value: one line per finding, a summary last; exit 0 only\n"
           "             when intact, 1 when not. --code CODE finds the group of a check code (as a\n"
           "             report prints it, at least 8 hex digits) and says whether its record matches\n";
}

// Chinese texts need a CJK font; with several installed the choice would otherwise vary.
void chooseFont(QApplication& application) {
    for (const char* family : {"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei"}) {
        if (QFontDatabase::hasFamily(family)) {
            QFont font(family);
            font.setPointSize(10);
            application.setFont(font);
            return;
        }
    }
}

[[noreturn]] void endAtOnce() {
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    // --station is handed on to the plug-ins and the report through VAMODESK_STATION.
    std::vector<char*> arguments(argv, argv + argc);
    try {
        vamo::platform::takeStationOption(arguments);
    } catch (const std::exception& error) {
        std::cerr << "vamodesk: " << error.what() << "\n";
        return 2;
    }
    argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();

    // The check of a station needs nothing of the running station either.
    const std::vector<std::string> options(argv + 1, argv + argc);
    if (vamo::history::isVerifyCommand(options)) {
        return vamo::history::runVerifyCommand(options, vamo::platform::stationFolder(), std::cout,
                                               std::cerr);
    }
    // A report needs nothing of the running station: no lock, no login, no serial port, no display.
    if (vamo::reports::isReportCommand(argc, argv)) {
        return vamo::reports::runReportCommand(argc, argv);
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            printHelp();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << vamo::platform::productDesignation() << "\n";
            return 0;
        }
    }

    // A diagnostic: a plug-in whose code or static data Qt still uses after unloading faults at once.
    if (const char* poison = std::getenv("VAMODESK_POISON_UNLOADED_PLUGINS"); poison && *poison == '1') {
        vamo::platform::DynamicLibrary::setPoisonOnUnload(true);
    }

    QApplication application(argc, argv);
    vamo::platform::installQtLogSink();
    chooseFont(application);
    vamo::platform::QtDialogs dialogs([] { return QApplication::activeWindow(); });

    // The lock lies in the station folder, so the folder is made first; the rest is readied under the lock.
    const auto folders = vamo::platform::stationFolders();
    std::unique_ptr<vamo::platform::SingleInstanceLock> lock;
    if (!vamo::platform::runShowingError(dialogs, [&] {
            vamo::platform::makeStationFolder(folders.station);
            lock = vamo::platform::SingleInstanceLock::acquire(
                vamo::platform::stationMarkerFile(folders.station));
        })) {
        return 1;
    }
    if (!lock) {
        vamo::platform::QtDialogs ownerless;
        static_cast<vamo::platform::Dialogs&>(ownerless).message("已经运行一个相同程序", "");
        return 0;
    }

    try {
        vamo::platform::prepareStationFolder(folders, stationTemplates);
    } catch (const std::exception& error) {
        std::cerr << "vamodesk: " << error.what() << "\n";
        dialogs.error(error.what());
        return 1;
    }
    // A group deletion or restore the last run announced in the history and did not finish is finished
    // first, so that its file lies where the history says when the history's start looks at the files.
    try {
        const vamo::events::StationEvents events(folders.station);
        vamo::records::GroupDeletion(events).completeAnnouncedMoves();
    } catch (const std::exception& error) {
        vamo::platform::logWarning(vamo::platform::LogArea::Records,
                                   std::string("the history cannot be read: ") + error.what());
    }
    // The station history: begun when absent, group files it does not know yet adopted; files changed or
    // deleted outside the program are logged.
    try {
        const auto history = vamo::history::startStationHistory(
            folders.station, std::string(vamo::platform::productDesignation()));
        if (!history.adopted.empty()) {
            vamo::platform::logInfo(vamo::platform::LogArea::Records,
                                    "station history: " + std::to_string(history.adopted.size())
                                        + " group files adopted");
        }
        for (const auto& name : history.completed) {
            vamo::platform::logInfo(vamo::platform::LogArea::Records,
                                    "station history: the entries of the last change to " + name
                                        + " appended (the program had ended before it appended them)");
        }
    } catch (const std::exception& error) {
        dialogs.error(std::string("试验历史记录 output/history.mdb 无法打开: ") + error.what());
    }
    std::vector<std::filesystem::path> ownerWritten;
    for (const auto& name : ownerWrittenFiles) {
        ownerWritten.push_back(folders.station / name);
    }
    vamo::platform::keepForOwner(ownerWritten);
    vamo::host::QtHostForms forms(folders, dialogs);
    Tvamo_main window({folders, dialogs, forms, [&lock] { lock.reset(); }, [] { endAtOnce(); }});
    forms.setOwner(&window);
    vamo::host::setStrengthDivisorReceiver(&window.live());
    vamo::host::ShutdownSignals shutdownSignals;
    std::unique_ptr<vamo::host::WidgetMap> widgetMap;
    if (const char* mapFile = std::getenv("VAMODESK_WIDGET_MAP"); mapFile && *mapFile) {
        widgetMap = std::make_unique<vamo::host::WidgetMap>(mapFile);
    }
    QObject::connect(&shutdownSignals, &vamo::host::ShutdownSignals::requested, &window,
                     &Tvamo_main::shutdown);

    // startUp() shows the window (maximized) as soon as the operator has logged on.
    if (!window.startUp()) {
        return 0;
    }
    return application.exec();
}
