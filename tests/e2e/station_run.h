/*
 * Runs a whole station for end-to-end tests. StationRun sets up a temporary station folder with
 * the built plug-ins and a sys_set.ini; tests then call startController to launch loadsim,
 * startStation to open the main window and runUntilTheGroupIsEvaluated to pump Qt events, and
 * afterwards read the group file back with key() and rows(). Meanwhile ModalAnswerer accepts each
 * modal message box and keeps its text.
 */
#pragma once

// A whole station run for end-to-end tests: a temporary station folder with the real plug-ins, the main
// window's real run control on its timers, and loadsim on a pseudo-terminal as COM1.
#include "host/app/core/plugin_binding.h"
#include "host/app/core/run_control.h"
#include "host/app/run_timers.h"
#include "host/app/tvamo_main.h"
#include "host/controller/live_measurement.h"
#include "host/controller/station_line.h"
#include "host/methods/method_catalogue.h"
#include "host/users/login.h"
#include "storage/database.h"
#include "storage/query.h"
#include "storage/quoting.h"
#include "tests/host/app/scripted_forms.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_station.h"
#include "tests/tools/loadsim/binary_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace vamo::host::testing {

// The plug-ins' own message boxes ("组号+1,更改组号") are answered as an operator would.
class ModalAnswerer {
public:
    // A 50 ms timer is used because QTimer keeps firing inside a box's own modal event loop, while
    // the test's code is blocked in it.
    ModalAnswerer() {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Only message boxes are answered; with no modal widget, or one of another kind, the
            // tick does nothing.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text().toStdString());
                box->accept();
            }
        });
        timer_.start();
    }
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

class StationRun {
public:
    StationRun() {
        setenv("VAMODESK_PROGRAM_FOLDER", station.folder().c_str(), 1);
        station.linkBuiltPlugins();
        station.write("sys_set.ini", "[系统参数1]\n数据上传=1\n");
    }
    ~StationRun() {
        // The window goes first while loadsim still runs; loadsim then gets SIGTERM and up to 5 s
        // to exit.
        window.reset();
        if (controller) {
            controller->sendSignal(SIGTERM);
            controller->waitForExit(std::chrono::seconds(5));
        }
        unsetenv("VAMODESK_PROGRAM_FOLDER");
    }
    StationRun(const StationRun&) = delete;
    StationRun& operator=(const StationRun&) = delete;

    // Declared first, so it is destroyed after every other member.
    vamo::testing::TempStation station;
    vamo::testing::ScriptedDialogs dialogs;
    ScriptedForms forms;
    std::unique_ptr<loadsim::test::LoadsimProcess> controller;
    std::unique_ptr<Tvamo_main> window;
    bool ended = false;

    // The first specimen begins to load `startDelay` seconds after the controller is ready: a station that
    // switches to another method after start-up needs the time before it.
    void startController(const std::string& breaks, const std::string& rate,
                         const std::string& startDelay = "1") {
        // Loadsim runs on station/dev/com1 with no noise and a fixed seed, and logs to
        // loadsim.log.
        controller = std::make_unique<loadsim::test::LoadsimProcess>(
            std::vector<std::string>{"--link", (station / "dev/com1").string(), "--breaks", breaks, "--rate",
                                     rate, "--hold", "1.2", "--pause", "1.6", "--start-delay", startDelay,
                                     "--noise", "0", "--seed", "3"},
            station / "loadsim.log");
        // Waits up to 5 s for loadsim's first line; a failed ASSERT only returns from this helper,
        // so the test itself goes on.
        ASSERT_TRUE(controller->readLine(std::chrono::seconds(5)).has_value());
    }

    void startStation(methods::MethodId method) {
        window = std::make_unique<Tvamo_main>(
            Tvamo_main::Environment{station.folder(), dialogs, forms, [] {}, [this] { ended = true; }});
        ASSERT_TRUE(window->startUp());
        window->show();
        if (method != methods::MethodId::ConcreteCompression) { // the start-up's method
            window->chooseMethod(method);
        }
    }

    // Counts test_result rows in output/Normal.mdb, opened with "zup"; it is 0 while the file is
    // missing or cannot be opened or read yet, which the wait below takes as not evaluated.
    std::size_t summaryRows() const {
        const auto path = station / "output/Normal.mdb";
        if (!std::filesystem::exists(path)) {
            return 0;
        }
        try {
            auto summary = storage::Database::open(path.string(), std::string("zup"));
            return storage::Query(summary, "Select * from test_result").rowCount();
        } catch (const std::exception&) {
            return 0;
        }
    }

    // Pumps events in 50 ms slices until a summary row exists or the seconds run out, without
    // failing on timeout; 300 ms more let work queued after that row finish.
    void runUntilTheGroupIsEvaluated(int seconds) {
        QElapsedTimer clock;
        clock.start();
        while (summaryRows() == 0 && clock.elapsed() < seconds * 1000) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    // Returns the first entry in output, in directory order, whose name begins with prefix, or an
    // empty path when none does.
    std::filesystem::path groupFileStartingWith(const std::string& prefix) const {
        for (const auto& entry : std::filesystem::directory_iterator(station / "output")) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0) {
                return entry.path();
            }
        }
        return {};
    }

    static std::string key(const std::filesystem::path& file, const std::string& name) {
        auto database = storage::Database::open(file.string());
        storage::Query query(database, "Select * from test_set where name=" + storage::quoted(name));
        // "(none)" stands for a missing row, so a failed equality check still prints a readable
        // value.
        return query.eof() ? "(none)" : query.field("str");
    }
    static std::size_t rows(const std::filesystem::path& file, const std::string& table) {
        auto database = storage::Database::open(file.string());
        return storage::Query(database, "Select * from " + table).rowCount();
    }
};

} // namespace vamo::host::testing
