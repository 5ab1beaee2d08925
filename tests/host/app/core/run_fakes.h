#pragma once

#include "host/app/core/run_control.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vamo::host::testing {

struct FakePlugin : RunPlugin {
    bool isLoaded = true;
    std::optional<float> startAnswer = 2.5f;
    int endOneAnswer = 0;
    int starts = 0, stops = 0, endOnes = 0, endAlls = 0, rebinds = 0, unavailable = 0;
    std::vector<float> peaks;
    std::vector<std::string> testers;
    int holds = 0;
    std::optional<bool> storedAnswer = true;
    std::string library = "conccomp";
    int loadedGeneration = 1;
    // What happens while dll_test_start or dll_test_endone shows its box (timers keep firing under a
    // modal box).
    std::function<void()> whileStartRuns;
    std::function<void()> whileEndOneRuns;

    bool loaded() const override { return isLoaded; }
    void reportUnavailable() override { ++unavailable; }
    std::optional<float> start(std::string_view tester) override {
        ++starts;
        testers.emplace_back(tester);
        if (!isLoaded) {
            ++unavailable;
            return std::nullopt;
        }
        if (whileStartRuns) {
            auto during = std::exchange(whileStartRuns, nullptr);
            const PluginHold running(*this);
            during();
        }
        return startAnswer;
    }
    bool stop() override {
        ++stops;
        return isLoaded;
    }
    std::optional<int> endOne(int, float peakForce) override {
        ++endOnes;
        peaks.push_back(peakForce);
        if (whileEndOneRuns) {
            auto during = std::exchange(whileEndOneRuns, nullptr);
            const PluginHold running(*this);
            during();
        }
        return endOneAnswer;
    }
    bool endAll(int) override {
        ++endAlls;
        return isLoaded;
    }
    void rebind() override { ++rebinds; }
    std::optional<bool> specimenStored() override { return storedAnswer; }
    std::string libraryName() const override { return isLoaded ? library : std::string(); }
    int generation() const override { return loadedGeneration; }
    bool busy() const override { return holds > 0; }
    void hold() override { ++holds; }
    void release() override { --holds; }
};

struct FakeCurve : CurveStore {
    struct Point {
        std::string force;
        long long elapsed;
        std::string speed;
    };
    int prepares = 0;
    bool failInserts = false;
    std::vector<Point> points;

    void write(const std::vector<CurvePoint>& curve) override {
        ++prepares;
        points.clear();
        if (failInserts) {
            throw std::runtime_error("database is locked");
        }
        for (const auto& point : curve) {
            points.push_back({point.force, point.elapsedMs, point.speed});
        }
    }
    void close() override {}
};

struct FakeChart : RunChart {
    std::vector<std::pair<double, double>> curve;
    std::vector<std::string> marks;
    ChartAxes shown;
    int images = 0;
    bool failImages = false;

    void clearSeries() override {
        curve.clear();
        marks.clear();
    }
    void addCurvePoint(double seconds, double force) override { curve.emplace_back(seconds, force); }
    void addPeakMark(double, double, std::string_view label) override { marks.emplace_back(label); }
    void showAxes(const ChartAxes& axes) override { shown = axes; }
    ChartImages renderImages() override {
        ++images;
        return {"bitmap " + std::to_string(images), "jpeg " + std::to_string(images)};
    }
};

struct FakeFiles : SpecimenFiles {
    bool failImages = false;
    bool failKeep = false;
    std::vector<ChartImages> written;
    std::vector<RecordedSpecimen> kept;

    void writeChartImages(const ChartImages& images) override {
        if (failImages) {
            throw std::runtime_error("cannot write the chart image shangchuan/chart_temp.bmp");
        }
        written.push_back(images);
    }
    std::filesystem::path keep(const RecordedSpecimen& specimen) override {
        if (failKeep) {
            throw std::runtime_error("cannot write output/unassigned/x.mdb: No space left on device");
        }
        kept.push_back(specimen);
        return "output/unassigned/kept-" + std::to_string(kept.size()) + ".mdb";
    }
};

struct FakeButtons : RunButtons {
    bool start = true;
    bool autoStart = true;
    int delayedEnables = 0;
    int specimenEnables = 0;
    bool secondTimerRunning = true;

    void setStartEnabled(bool enabled) override { start = enabled; }
    bool startEnabled() const override { return start; }
    void enableStartAfter(std::chrono::milliseconds) override { ++delayedEnables; }
    void enableSecondTimer() override { secondTimerRunning = true; }
    bool autoStartTicked() const override { return autoStart; }
    void enableAfterSpecimen() override {
        ++specimenEnables;
        start = true;
    }
};

struct FakeStatus : RunStatus {
    std::map<int, std::string> status;
    std::vector<std::string> notices;

    void setStatus(StatusPanel panel, std::string_view text) override {
        status[static_cast<int>(panel)] = std::string(text);
    }
    void showNotice(std::string_view text) override { notices.emplace_back(text); }
    void refreshUploadLabel(int) override {}
};

struct FakeEntries : OperatorEntries {
    std::string operatorName() const override { return "admin"; }
    std::vector<std::pair<std::string, std::string>> pluginFieldValues() const override {
        return {{"Edit_bh", "C30-001"}};
    }
};

struct FakeAlarms : RunAlarms {
    std::vector<std::string> errors;
    int timeouts = 0;

    void showError(std::string_view text) override { errors.emplace_back(text); }
    void communicationTimeout() override { ++timeouts; }
};

struct FakeLine : controller::PollLine {
    std::vector<int> pollTypes;

    void sendPoll(const controller::FrameBytes& frame) override { pollTypes.push_back(frame[4]); }
};

// A run control over fakes, with a clock the test moves by hand.
struct RunFixture {
    controller::LiveMeasurement live;
    FakePlugin plugin;
    FakeCurve curve;
    FakeChart chart;
    FakeFiles files;
    FakeButtons buttons;
    FakeStatus status;
    FakeEntries entries;
    FakeAlarms alarms;
    FakeLine line;
    // Jobs posted to the event loop; runPosted() is the event loop getting to them.
    std::vector<std::function<void()>> posted;
    PluginQueue queue{plugin, [this](std::function<void()> job) { posted.push_back(std::move(job)); }};
    settings::SysSettings settings;
    RunControl run{{live, plugin, queue, curve, chart, files, buttons, status, entries, alarms, line},
                   [this] { return settings; }};
    RunClock::time_point clock{};

    RunFixture() { run.applySettings(settings); }

    void runPosted() {
        while (!posted.empty()) {
            auto job = std::move(posted.front());
            posted.erase(posted.begin());
            job();
        }
    }
    // The plug-in's box was answered: its export returns and the event loop runs what waited.
    void pluginFreed() {
        queue.pluginFreed();
        runPosted();
    }

    // A force frame from the controller.
    void force(float kN) {
        live.applyFrame({controller::FrameType::Force, static_cast<std::int32_t>(std::lround(kN * 100.0f))});
    }
    // The points of the specimen being recorded.
    std::vector<CurvePoint> recorded() const {
        const RecordedSpecimen* recording = run.recording();
        return recording != nullptr ? recording->points : std::vector<CurvePoint>{};
    }
    // One tick after 200 ms.
    bool tick() {
        clock += std::chrono::milliseconds(200);
        return run.tick(clock);
    }
    // The one-second timer as the window runs it: it fires only while it runs, and a false answer stops
    // it until something starts it again.
    bool second() {
        if (!buttons.secondTimerRunning) {
            return false;
        }
        buttons.secondTimerRunning = run.second(clock);
        return buttons.secondTimerRunning;
    }
    void ticksOf(int count) {
        for (int i = 0; i < count; ++i) {
            tick();
        }
    }
};

} // namespace vamo::host::testing
