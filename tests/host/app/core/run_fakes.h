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

// The curve database: what the last write put there.
struct FakeCurve : CurveStore {
    int prepares = 0;
    bool failInserts = false;
    std::vector<CurvePoint> points;
    // The digest handed with the curve.
    std::int64_t digestPoints = 0;
    std::string digest;

    void write(const std::vector<CurvePoint>& curve, const history::CurveDigest& curveDigest) override {
        ++prepares;
        points.clear();
        if (failInserts) {
            throw std::runtime_error("database is locked");
        }
        points = curve;
        digestPoints = curveDigest.points();
        digest = curveDigest.hex();
    }
    void close() override {}
};

// A plug-in with the behaviour the run relies on: its panel's group number, its group files (the peaks
// and curves stored by group), a group that is complete after groupSize specimens and then advances its
// number after the "组号+1" box, a complete group refused at the start, and a panel that comes back
// fresh or restored when it is bound again.
struct FakePlugin : RunPlugin {
    struct Stored {
        float peak = 0.0f;
        std::vector<CurvePoint> curve;
    };

    bool isLoaded = true;
    std::optional<float> startAnswer = 2.5f;
    int endOneAnswer = 0;
    int starts = 0, stops = 0, endOnes = 0, endAlls = 0, rebinds = 0, unavailable = 0, restores = 0;
    std::vector<float> peaks;
    std::vector<std::string> testers;
    int holds = 0;
    std::optional<bool> storedAnswer = true;
    std::string library = "conccomp";
    int loadedGeneration = 1;
    bool canRestore = true;
    bool canPlace = true;
    PanelFields panel{{"Edit_bh", "C30-001"}, {"ComboBox_sjks", "3"}};
    // 0: groups never complete.
    std::size_t groupSize = 0;
    std::map<std::string, std::vector<Stored>> groups;
    const FakeCurve* curveDatabase = nullptr;
    std::function<void()> idle; // the binding tells the queue when the plug-in is free
    // What happens while dll_test_start or dll_test_endone shows its box (timers keep firing under a
    // modal box).
    std::function<void()> whileStartRuns;
    std::function<void()> whileEndOneRuns;

    std::string group() const {
        for (const auto& [name, text] : panel) {
            if (name == "Edit_bh") {
                return text;
            }
        }
        return {};
    }
    void setGroup(const std::string& number) {
        for (auto& [name, text] : panel) {
            if (name == "Edit_bh") {
                text = number;
            }
        }
    }
    bool groupComplete() const {
        const auto found = groups.find(group());
        return groupSize > 0 && found != groups.end() && found->second.size() >= groupSize;
    }
    // Evaluating a group ends with the "组号+1" box, then the next number.
    void advanceGroup() { setGroup(group() + "+1"); }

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
        if (groupComplete()) {
            return 0.0f; // "组号已经存在…" answered No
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
        if (storedAnswer.value_or(true)) {
            groups[group()].push_back(
                {peakForce, curveDatabase ? curveDatabase->points : std::vector<CurvePoint>{}});
        }
        if (whileEndOneRuns) {
            auto during = std::exchange(whileEndOneRuns, nullptr);
            const PluginHold running(*this);
            during();
        }
        if (groupComplete()) {
            advanceGroup();
        }
        return endOneAnswer;
    }
    bool endAll(int) override {
        ++endAlls;
        if (isLoaded && groupSize > 0) {
            advanceGroup();
        }
        return isLoaded;
    }
    // The binding loads the plug-in again: a fresh panel, or the one it showed when it can restore it.
    void rebind() override {
        ++rebinds;
        ++loadedGeneration;
        if (!canRestore) {
            setGroup("00001");
        }
    }
    std::optional<bool> specimenStored() override { return storedAnswer; }
    std::string libraryName() const override { return isLoaded ? library : std::string(); }
    int generation() const override { return loadedGeneration; }
    bool restorePanel(const PanelFields& fields) override {
        if (!canRestore) {
            return false;
        }
        ++restores;
        panel = fields;
        return true;
    }
    std::optional<Placement> placement() override {
        if (!canPlace) {
            return std::nullopt;
        }
        const auto found = groups.find(group());
        if (found != groups.end() && curveDatabase != nullptr) {
            for (const auto& stored : found->second) {
                if (!stored.curve.empty() && stored.curve == curveDatabase->points) {
                    return Placement::Held;
                }
            }
        }
        return groupComplete() ? Placement::Complete : Placement::Room;
    }
    bool bindLibrary(const std::string& name) override {
        library = name;
        isLoaded = true;
        ++loadedGeneration;
        return true;
    }
    bool busy() const override { return holds > 0; }
    void hold() override { ++holds; }
    void release() override {
        if (--holds == 0 && idle) {
            idle();
        }
    }
};

struct FakeChart : RunChart {
    std::vector<std::pair<double, double>> curve;
    std::vector<std::string> marks;
    ChartAxes shown;
    int images = 0;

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

// The specimen files: journals by specimen id (their committed points), kept specimens, chart images.
struct FakeFiles : SpecimenFiles {
    bool failImages = false;
    bool failKeep = false;
    bool failJournals = false;
    std::vector<ChartImages> written;
    std::vector<RecordedSpecimen> kept;
    struct Journal {
        std::vector<CurvePoint> committed;
        std::vector<CurvePoint> batch;
        RecordedSpecimen state;
    };
    std::map<int, Journal> journals;
    int droppedJournals = 0;
    std::vector<RecordedSpecimen> pending; // what an earlier run left
    std::size_t waiting = 0;

    void writeChartImages(const ChartImages& images) override {
        if (failImages) {
            throw std::runtime_error("cannot write the chart image shangchuan/chart_temp.bmp");
        }
        written.push_back(images);
    }
    void openJournal(RecordedSpecimen& specimen) override {
        if (failJournals) {
            throw std::runtime_error("cannot write the journal db/pending/x.mdb: No space left on device");
        }
        journals[specimen.id] = {specimen.points, {}, specimen};
        specimen.journal = "db/pending/journal-" + std::to_string(specimen.id) + ".mdb";
    }
    void journalPoint(const RecordedSpecimen& specimen, const CurvePoint& point) override {
        if (failJournals) {
            throw std::runtime_error("cannot write the journal: No space left on device");
        }
        journals.at(specimen.id).batch.push_back(point);
    }
    void journalState(const RecordedSpecimen& specimen) override {
        commitJournal(specimen);
        journals.at(specimen.id).state = specimen;
    }
    void commitJournal(const RecordedSpecimen& specimen) override {
        if (failJournals) {
            throw std::runtime_error("cannot write the journal: No space left on device");
        }
        if (const auto found = journals.find(specimen.id); found != journals.end()) {
            auto& journal = found->second;
            journal.committed.insert(journal.committed.end(), journal.batch.begin(), journal.batch.end());
            journal.batch.clear();
        }
    }
    void dropJournal(const RecordedSpecimen& specimen) override {
        droppedJournals += journals.erase(specimen.id) > 0 || !specimen.journal.empty() ? 1 : 0;
    }
    std::filesystem::path keep(const RecordedSpecimen& specimen) override {
        if (failKeep) {
            throw std::runtime_error("cannot write output/unassigned/x.mdb: No space left on device");
        }
        kept.push_back(specimen);
        journals.erase(specimen.id);
        return "output/unassigned/kept-" + std::to_string(kept.size()) + ".mdb";
    }
    std::vector<RecordedSpecimen> pendingSpecimens(std::vector<std::filesystem::path>&) override {
        return std::exchange(pending, {});
    }
    std::size_t keptWaiting() override { return waiting + kept.size(); }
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
    std::size_t keptWaiting = 0;
    void showKeptWaiting(std::size_t count) override { keptWaiting = count; }
    void refreshUploadLabel(int) override {}
};

// The operator's entries: the logged-on user and the plug-in's panel as it shows now.
struct FakeEntries : OperatorEntries {
    explicit FakeEntries(const FakePlugin& plugin) : plugin_(plugin) {}
    std::string operatorName() const override { return "admin"; }
    PanelFields pluginFieldValues() const override { return plugin_.panel; }

private:
    const FakePlugin& plugin_;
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

// A run control over fakes, with a clock the test moves by hand and an event loop it runs by hand. The
// timers behave like the program's single-shot timers: a step never runs inside itself (a box opened
// inside a tick would stop the tick), and what a step posts runs after the step has returned.
struct RunFixture {
    controller::LiveMeasurement live;
    FakePlugin plugin;
    FakeCurve curve;
    FakeChart chart;
    FakeFiles files;
    FakeButtons buttons;
    FakeStatus status;
    FakeEntries entries{plugin};
    FakeAlarms alarms;
    FakeLine line;
    // Jobs posted to the event loop; runPosted() is the event loop getting to them.
    std::vector<std::function<void()>> posted;
    PluginQueue queue{plugin, [this](std::function<void()> job) { posted.push_back(std::move(job)); }};
    settings::SysSettings settings;
    RunControl run{{live, plugin, queue, curve, chart, files, buttons, status, entries, alarms, line},
                   [this] { return settings; }};
    RunClock::time_point clock{};
    bool inTick = false;
    bool inSecond = false;
    int refusedTicks = 0;

    RunFixture() {
        run.applySettings(settings);
        plugin.curveDatabase = &curve;
        plugin.idle = [this] { queue.pluginFreed(); };
    }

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
    std::vector<CurvePoint> recorded() {
        const RecordedSpecimen* recording = run.recording();
        return recording != nullptr ? recording->points : std::vector<CurvePoint>{};
    }
    // One tick after 200 ms, then the event loop.
    bool tick() {
        if (inTick) {
            ++refusedTicks;
            return false;
        }
        clock += std::chrono::milliseconds(200);
        inTick = true;
        const bool carryOn = run.tick(clock);
        inTick = false;
        runPosted();
        return carryOn;
    }
    // The one-second timer as the window runs it: it fires only while it runs, and a false answer stops
    // it until something starts it again.
    bool second() {
        if (!buttons.secondTimerRunning || inSecond) {
            return false;
        }
        inSecond = true;
        buttons.secondTimerRunning = run.second(clock);
        inSecond = false;
        runPosted();
        return buttons.secondTimerRunning;
    }
    void ticksOf(int count) {
        for (int i = 0; i < count; ++i) {
            tick();
        }
    }
};

} // namespace vamo::host::testing
