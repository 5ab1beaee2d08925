#pragma once

#include "host/app/core/chart_axes.h"
#include "host/app/core/recorded_specimen.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the run control needs of the world around it, as small interfaces: the loaded plug-in, the curve
// database, the chart, the files of a specimen, and the main window's run buttons, status bar, operator
// entries and alarms. The main window implements the last four over its widgets; tests implement them
// with fakes. The polls go to the station line (controller::PollLine).
namespace vamo::host {

using RunClock = std::chrono::steady_clock;

// A speed or threshold taken to three decimals, half away from zero.
inline float toThreeDecimals(float value) {
    return static_cast<float>(std::round(static_cast<double>(value) * 1000.0) / 1000.0);
}

// The panels of the main window's status bar.
enum class StatusPanel {
    Method = 0, // " 试验类型:" + method name
    System = 1, // " 系统状态：停止", "加载", "打印"
    Run = 2, // the run text: " 运行:----", " 等待时间:…秒", " 停止:----"
    Force = 3, // "当前力码: " + force
    Upload = 4, // station label + " 上传" or " 不上传"
};

// Where a finished specimen stands in the group the panel shows.
enum class Placement {
    Room = 0, // the group has room for it, or does not exist yet
    Held = 1, // the group already holds a specimen with exactly its curve
    Complete = 2, // the group is complete without it
};

// The plug-in as the run control calls it. A missing library or export is reported by the binding
// ("功能无效") and answered with no value.
class RunPlugin {
public:
    virtual ~RunPlugin() = default;
    virtual bool loaded() const = 0;
    // Shows "功能无效" as for a missing export.
    virtual void reportUnavailable() = 0;
    virtual std::optional<float> start(std::string_view tester) = 0;
    virtual bool stop() = 0;
    virtual std::optional<int> endOne(int uploadFlag, float peakForce) = 0;
    virtual bool endAll(int uploadFlag) = 0;
    // Binds the ticked method again (after the group was ended early).
    virtual void rebind() = 0;
    // Whether the last endOne stored its specimen in the group file; no value when the plug-in cannot
    // tell (then an answered endOne counts as stored).
    virtual std::optional<bool> specimenStored() = 0;
    // The library of the bound plug-in ("" when none) and a number that changes with every load and
    // unload: a start accepted by one loaded instance means nothing to the next.
    virtual std::string libraryName() const = 0;
    virtual int generation() const = 0;
    // Puts the panel's fields back as given (dll_test_restore); false when the plug-in cannot.
    virtual bool restorePanel(const PanelFields& fields) = 0;
    // Where the specimen whose curve is in the curve database stands in the panel's group
    // (dll_test_placement); no value when the plug-in cannot tell.
    virtual std::optional<Placement> placement() = 0;
    // Binds the method whose plug-in is `library`, as if chosen from the menu; false when it has none
    // or its panel could not be shown.
    virtual bool bindLibrary(const std::string& library) = 0;

    // Only one export runs at a time: timers keep firing while a plug-in shows a modal box, so a timer
    // must not call into the plug-in while another export is on the stack. busy() is true while an export
    // runs or a step that calls one holds the plug-in (see PluginHold); whatever would call an export
    // then waits in the plug-in queue until the plug-in is free again.
    virtual bool busy() const = 0;
    virtual void hold() = 0;
    virtual void release() = 0;
};

// Holds the plug-in for the life of a step that calls an export and processes events around it, so that
// nothing else enters the plug-in in between.
class PluginHold {
public:
    explicit PluginHold(RunPlugin& plugin) : plugin_(plugin) { plugin_.hold(); }
    ~PluginHold() { plugin_.release(); }
    PluginHold(const PluginHold&) = delete;
    PluginHold& operator=(const PluginHold&) = delete;

private:
    RunPlugin& plugin_;
};

// The curve database db/temp_mdb.mdb.
class CurveStore {
public:
    virtual ~CurveStore() = default;
    // Recreates the file from the templates and writes the curve of a specimen into it, whole or not at
    // all, with the curve's digest beside it (table curve_digest): `digest` when it has taken every point,
    // else computed while the points are written.
    virtual void write(const std::vector<CurvePoint>& points, const history::CurveDigest& digest) = 0;
    virtual void close() = 0;
};

// The load-time chart: Series1 is the curve, Series2 the peak marks.
class RunChart {
public:
    virtual ~RunChart() = default;
    virtual void clearSeries() = 0;
    virtual void addCurvePoint(double seconds, double force) = 0;
    virtual void addPeakMark(double seconds, double force, std::string_view label) = 0;
    virtual void showAxes(const ChartAxes& axes) = 0;
    // The chart as it stands, as a bitmap and a JPEG made from it (the upload program expects both to
    // match).
    virtual ChartImages renderImages() = 0;
};

// The files that hold a specimen outside the plug-in: its journal while the host holds it, its kept
// file when no plug-in stored it, and the chart images for the upload program. Every write throws
// naming its file and leaves nothing half-written.
class SpecimenFiles {
public:
    virtual ~SpecimenFiles() = default;
    // Replaces shangchuan/chart_temp.bmp and .jpg: the old ones are removed first, so that a failed write
    // never leaves another specimen's chart for the upload program.
    virtual void writeChartImages(const ChartImages& images) = 0;
    // Writes the journal of a held specimen in db/pending/ (the specimen as it stands, committed) and
    // sets specimen.journal; a journal it had before is replaced.
    virtual void openJournal(RecordedSpecimen& specimen) = 0;
    // Adds a point to the specimen's journal; it is on disk after the next commitJournal().
    virtual void journalPoint(const RecordedSpecimen& specimen, const CurvePoint& point) = 0;
    // Writes the specimen's values (stage, peak, fields, reason, images) into its journal and commits.
    virtual void journalState(const RecordedSpecimen& specimen) = 0;
    virtual void commitJournal(const RecordedSpecimen& specimen) = 0;
    // The specimen is in its group file: its journal goes.
    virtual void dropJournal(const RecordedSpecimen& specimen) = 0;
    // Keeps a specimen that no plug-in stored in output/unassigned/ (one file per specimen, named after
    // its journal) and drops its journal; returns the kept file.
    virtual std::filesystem::path keep(const RecordedSpecimen& specimen) = 0;
    // The journals an earlier run left behind, oldest first, read back with their curves; a journal
    // that cannot be read is moved to output/unassigned/ as it is and named in `unreadable`.
    virtual std::vector<RecordedSpecimen>
    pendingSpecimens(std::vector<std::filesystem::path>& unreadable) = 0;
    // How many kept specimens wait in output/unassigned/ to be stored or discarded.
    virtual std::size_t keptWaiting() = 0;
};

// The run's buttons and timers in the main window.
class RunButtons {
public:
    virtual ~RunButtons() = default;
    virtual void setStartEnabled(bool enabled) = 0;
    virtual bool startEnabled() const = 0;
    // Enables 开始 again after the given delay (停止 keeps it disabled for a moment).
    virtual void enableStartAfter(std::chrono::milliseconds delay) = 0;
    // Starts the one-second timer if it is not running (every start of a run does; an abandoned wait
    // left it stopped).
    virtual void enableSecondTimer() = 0;
    virtual bool autoStartTicked() const = 0;
    // 开始, 试验选择, 打印报告, the three image buttons and 结束一组 after a finished specimen.
    virtual void enableAfterSpecimen() = 0;
};

// The main window's status bar.
class RunStatus {
public:
    virtual ~RunStatus() = default;
    virtual void setStatus(StatusPanel panel, std::string_view text) = 0;
    // A notice about kept specimens in the status bar, until the next one.
    virtual void showNotice(std::string_view text) = 0;
    // How many kept specimens wait to be stored or discarded (the way to their window while any do).
    virtual void showKeptWaiting(std::size_t count) = 0;
    // The upload link label for the upload switch in force, refreshed every sixth second while idle.
    virtual void refreshUploadLabel(int uploadSwitch) = 0;
};

// What the operator entered, kept with a specimen.
class OperatorEntries {
public:
    virtual ~OperatorEntries() = default;
    // The logged-on user's name, handed to the plug-in's start as the tester.
    virtual std::string operatorName() const = 0;
    // The plug-in panel's fields (object name, text) as they stand.
    virtual std::vector<std::pair<std::string, std::string>> pluginFieldValues() const = 0;
};

// Errors of the run and the end of the controller's answers.
class RunAlarms {
public:
    virtual ~RunAlarms() = default;
    // The error of a failed step, shown once; the timers carry on.
    virtual void showError(std::string_view text) = 0;
    // The controller has been silent too long: report it and shut the program down.
    virtual void communicationTimeout() = 0;
};

} // namespace vamo::host
