// Measures the run's work through the real code paths and prints the figures (asserts nothing):
//   - the 200 ms tick's work per recorded point over a curve of 50 000 points (a 2.8-hour run at five
//     points a second): run control, live values, the chart's kept points, the specimen's points in
//     memory, in its curve digest and in its journal's open batch; and the chart's refresh that shows the
//     kept points, every 400 ms;
//   - the journal: its commit once a second (synced to disk), and its whole cost per point;
//   - the host's completion of that specimen: the curve written to db/temp_mdb.mdb and the chart images;
//   - the curve alone written to db/temp_mdb.mdb (CurveDatabase::write: one prepared insert run for every
//     point, in one transaction, and the curve's digest beside it);
//   - the completion of that specimen by the conccomp plug-in's code (curve copy and result rows);
//   - the evaluation of a group of three such specimens.
// Usage: run_benchmark [POINTS]   (a temporary station folder is made and removed)
#include "host/app/core/curve_database.h"
#include "host/app/core/run_control.h"
#include "host/app/core/specimen_files.h"
#include "host/app/load_chart.h"
#include "platform/number_text.h"
#include "plugin/evaluation/group_evaluation.h"
#include "plugin/evaluation/specimen_completion.h"
#include "plugins/all_descriptors.h"
#include "storage/database.h"
#include "storage/query.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct QuietPlugin : vamo::host::RunPlugin {
    bool loaded() const override { return true; }
    void reportUnavailable() override {}
    std::optional<float> start(std::string_view) override { return 6.75f; }
    bool stop() override { return true; }
    std::optional<int> endOne(int, float) override { return 0; }
    bool endAll(int) override { return true; }
    void rebind() override {}
    std::optional<bool> specimenStored() override { return true; }
    std::string libraryName() const override { return "conccomp"; }
    int generation() const override { return 1; }
    bool restorePanel(const vamo::host::PanelFields&) override { return true; }
    std::optional<vamo::host::Placement> placement() override { return vamo::host::Placement::Room; }
    bool bindLibrary(const std::string&) override { return true; }
    bool busy() const override { return false; }
    void hold() override {}
    void release() override {}
};

// The window's side of the run, quiet: buttons, status bar, operator entries, alarms and the poll line.
struct QuietPanel : vamo::host::RunButtons,
                    vamo::host::RunStatus,
                    vamo::host::OperatorEntries,
                    vamo::host::RunAlarms,
                    vamo::controller::PollLine {
    bool start = true;
    void setStartEnabled(bool enabled) override { start = enabled; }
    bool startEnabled() const override { return start; }
    void enableStartAfter(std::chrono::milliseconds) override {}
    void enableSecondTimer() override {}
    bool autoStartTicked() const override { return false; }
    void enableAfterSpecimen() override {}
    void setStatus(vamo::host::StatusPanel, std::string_view) override {}
    void showNotice(std::string_view text) override {
        std::fprintf(stderr, "notice: %.*s\n", int(text.size()), text.data());
    }
    void showKeptWaiting(std::size_t) override {}
    std::vector<std::pair<std::string, std::string>> pluginFieldValues() const override { return {}; }
    void sendPoll(const vamo::controller::FrameBytes&) override {}
    void refreshUploadLabel(int) override {}
    std::string operatorName() const override { return "admin"; }
    void showError(std::string_view text) override {
        std::fprintf(stderr, "error: %.*s\n", int(text.size()), text.data());
    }
    void communicationTimeout() override {}
};

struct Dialogs : vamo::platform::Dialogs {
    vamo::platform::DialogAnswer message(std::string_view, std::string_view, vamo::platform::DialogButtons,
                                         vamo::platform::DialogIcon) override {
        return vamo::platform::DialogAnswer::Ok;
    }
    std::optional<std::string> input(std::string_view, std::string_view, std::string_view) override {
        return {};
    }
    void error(std::string_view text) override {
        std::fprintf(stderr, "error: %.*s\n", int(text.size()), text.data());
    }
};

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    const int points = argc > 1 ? std::atoi(argv[1]) : 50000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    std::string pattern = (fs::temp_directory_path() / "vamo-bench-XXXXXX").string();
    const fs::path station = ::mkdtemp(pattern.data());
    for (const char* folder : {"db", "output", "shangchuan"}) {
        fs::create_directories(station / folder);
    }
    vamo::storage::Database::create((station / "db/temp_mdb1.mdb").string());
    vamo::storage::Database::create((station / "db/temp_normal1.mdb").string(), std::string("zup"));

    // The tick over a long curve.
    vamo::controller::LiveMeasurement live;
    QuietPlugin plugin;
    QuietPanel panel;
    vamo::host::CurveDatabase curve(station / "db");
    vamo::host::LoadChart chart;
    chart.resize(900, 500);
    vamo::host::PluginQueue queue(plugin, [](std::function<void()> job) { job(); });
    vamo::host::StationSpecimenFiles files(station);
    vamo::host::RunControl run({live, plugin, queue, curve, chart, files, panel, panel, panel, panel, panel},
                               [] { return vamo::settings::SysSettings{}; });
    auto now = Clock::time_point{};
    run.start(now);
    std::vector<double> tickMs;
    std::vector<double> refreshMs;
    std::vector<double> secondMs; // the one-second step: the journal's commit
    tickMs.reserve(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
        now += std::chrono::milliseconds(200);
        // A force frame between two ticks, as the controller answers the polls.
        const vamo::controller::MeasurementFrame frame{vamo::controller::FrameType::Force,
                                                       600 + (i % 9000) * 10};
        const auto start = Clock::now();
        live.applyFrame(frame);
        if (!run.tick(now)) {
            std::fprintf(stderr, "the tick stopped\n");
            return 1;
        }
        tickMs.push_back(millisecondsSince(start));
        // The one-second step commits the journal's points of the last second.
        if (i % 5 == 4) {
            const auto secondStart = Clock::now();
            (void)run.second(now);
            secondMs.push_back(millisecondsSince(secondStart));
        }
        // The chart shows the new points every 400 ms of the run, i.e. after every second tick.
        if (i % 2 == 1) {
            const auto refreshStart = Clock::now();
            chart.refresh();
            refreshMs.push_back(millisecondsSince(refreshStart));
        }
    }
    // The break: force falls, the next second completes the specimen.
    live.applyFrame({vamo::controller::FrameType::Force, 0});
    now += std::chrono::milliseconds(200);
    (void)run.tick(now);
    const auto completionStart = Clock::now();
    (void)run.second(now);
    const double hostCompletionMs = millisecondsSince(completionStart);

    // The curve of such a specimen as the completion writes it, three times over.
    // Its digest as the tick computes it, point by point.
    std::vector<vamo::host::CurvePoint> curvePoints;
    vamo::history::CurveDigest curveDigest;
    curvePoints.reserve(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
        curvePoints.push_back({vamo::platform::formatFixed(6.0 + (i % 9000) * 0.1, 2), i * 200LL, "0.50"});
        curveDigest.addPoint(curvePoints.back().force, curvePoints.back().elapsedMs,
                             curvePoints.back().speed);
    }
    std::vector<double> curveWriteMs;
    for (int round = 0; round < 3; ++round) {
        const auto writeStart = Clock::now();
        curve.write(curvePoints, curveDigest);
        curveWriteMs.push_back(millisecondsSince(writeStart));
    }
    curve.close();
    {
        auto recorded = vamo::storage::Database::open((station / "db/temp_mdb.mdb").string());
        std::printf("points recorded in db/temp_mdb.mdb: %zu\n",
                    vamo::storage::Query(recorded, "Select * from temp").rowCount());
    }
    std::printf("chart refresh every 400 ms of the run: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                percentile(refreshMs, 0.5), percentile(refreshMs, 0.99), percentile(refreshMs, 1.0));
    std::printf("tick per recorded point over %d points: median %.3f ms, p99 %.3f ms, max %.3f ms (goal: p99 "
                "at most 1 ms, max at most 50 ms)\n",
                points, percentile(tickMs, 0.5), percentile(tickMs, 0.99), percentile(tickMs, 1.0));
    double secondTotalMs = 0.0;
    for (const double ms : secondMs) {
        secondTotalMs += ms;
    }
    std::printf("journal commit in the one-second step: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                percentile(secondMs, 0.5), percentile(secondMs, 0.99), percentile(secondMs, 1.0));
    std::printf("journal cost per point (its share of the commits): %.3f ms\n",
                secondTotalMs / static_cast<double>(points));
    std::printf("host completion of that specimen (curve into db/temp_mdb.mdb, chart images): %.1f ms\n",
                hostCompletionMs);
    std::printf("curve of %d points into db/temp_mdb.mdb with one prepared statement (CurveDatabase::write): "
                "%.1f ms, %.1f ms, %.1f ms (%.2f us per point at best)\n",
                points, curveWriteMs[0], curveWriteMs[1], curveWriteMs[2],
                *std::min_element(curveWriteMs.begin(), curveWriteMs.end()) * 1000.0 / points);

    // The completion of that specimen and the evaluation of a group of three.
    Dialogs dialogs;
    vamo::plugin::PluginModule module(
        vamo::plugins::descriptorNamed("conccomp"),
        vamo::plugin::ModuleServices{.stationFolder = [&] { return station; },
                                     .dialogs = dialogs,
                                     .handOver = [](float) {},
                                     .today =
                                         [] {
                                             return vamo::plugin::CalendarDate{2026, 12, 11};
                                         }});
    vamo::plugin::PanelModel& model = module.openPanel();
    module.showPanel();
    model.setText(vamo::plugin::FieldId::ComboBox_sjks, "24");
    const vamo::evaluation::EvaluationServices services{vamo::evaluation::localDateTime, [] {}};
    std::vector<double> completionMs;
    for (float peak : {300.0f, 320.0f, 400.0f}) {
        module.dll_test_start("admin");
        const auto start = Clock::now();
        vamo::evaluation::completeSpecimen(module, {1, peak, 0.0f, 1491.123f, 12.2f, "temp_mdb.mdb", "temp"},
                                           services);
        completionMs.push_back(millisecondsSince(start));
    }
    std::printf("completion of a %d-point specimen: %.1f ms, %.1f ms, %.1f ms (goal: at most 100 ms)\n",
                points, completionMs[0], completionMs[1], completionMs[2]);

    model.setText(vamo::plugin::FieldId::ComboBox_sjks, "3");
    auto group = vamo::storage::Database::open(module.currentGroupFilePath().string());
    const auto start = Clock::now();
    vamo::evaluation::evaluate_group(module, group, 3, 1, services);
    std::printf("evaluation of the group of three: %.1f ms (goal: at most 50 ms)\n",
                millisecondsSince(start));

    std::error_code ignored;
    fs::remove_all(station, ignored);
    return 0;
}
