#pragma once

#include "host/app/core/chart_axes.h"
#include "host/app/core/held_specimens.h"
#include "host/app/core/plugin_queue.h"
#include "host/app/core/run_interfaces.h"
#include "host/app/core/specimen_hand_over.h"
#include "host/controller/live_measurement.h"
#include "host/controller/poll_cycle.h"
#include "host/settings/sys_settings.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vamo::host {

// The run state, with the values the station's texts and tables know it by.
enum class RunState {
    Idle = 0,
    Armed = 1, // started; force has not yet exceeded the start threshold
    Loading = 2, // force has exceeded the start threshold
    Unloading = 3, // force has fallen to or below it after loading
    Finished = 11, // end of specimen detected; the one-second timer completes it
};

// The thresholds and times of a run, from section 基本参数, and the upload switch.
struct RunSettings {
    float startThreshold = 5.0f; // 破碎起判力值
    float recordThreshold = 5.0f; // 起始力值
    float zeroThreshold = 0.5f; // 力值起限
    int waitSeconds = 100; // 运行等待时间
    int uploadSwitch = 0; // 数据上传
};

RunSettings runSettingsOf(const settings::SysSettings& settings);

// The run control's collaborators.
struct RunParts {
    controller::LiveMeasurement& live;
    RunPlugin& plugin;
    PluginQueue& queue;
    CurveStore& curve;
    RunChart& chart;
    SpecimenFiles& files;
    RunButtons& buttons;
    RunStatus& status;
    OperatorEntries& entries;
    RunAlarms& alarms;
    controller::PollLine& line;
};

// The test run: arming by 开始 or by rising force, following the force through loading and unloading,
// recognising the end of a specimen and recording its curve. tick() is the 200 ms timer's work, second()
// the one-second timer's; both take the present instant so that tests drive them with a fake clock.
//
// The run belongs to the host, the record to the plug-in: the timers record every specimen whose force
// crosses the start threshold, whatever box is open, into a held specimen with its own curve and peak,
// journaled in the station folder; they never enter the plug-in and never wait. What the plug-in does
// for a specimen goes through the plug-in queue (SpecimenHandOver) and runs from the event loop as
// soon as the plug-in is free; a specimen no plug-in stores is kept in a file of its own, with a notice.
class RunControl {
public:
    using LoadSettings = std::function<settings::SysSettings()>;

    RunControl(RunParts parts, LoadSettings loadSettings);

    // Takes over thresholds, wait time, decimals and the upload switch of a loaded settings record.
    void applySettings(const settings::SysSettings& settings);
    const RunSettings& settings() const { return settings_; }
    void setUploadSwitch(int value) { settings_.uploadSwitch = value; }

    // 开始, run from the plug-in queue. True when the run was armed; the one-second timer then runs.
    bool start(RunClock::time_point now);
    // The 200 ms tick. False when the watchdog ended the program (the tick timer must stay stopped).
    [[nodiscard]] bool tick(RunClock::time_point now);
    // The one-second timer. False when the timer must stay stopped until the next start.
    [[nodiscard]] bool second(RunClock::time_point now);
    // 停止, run from the plug-in queue: a specimen stopped while loading is kept (once), one that broke is
    // stored; no automatic start follows until the force has fallen below the start threshold.
    void stop();
    // 结束一组.
    void endGroup();
    // Opening the test-method menu or printing abandons a run that is armed without force; a specimen
    // already loading is recorded to its end.
    void abandonRun();

    // Start-up: the specimens an earlier run held are brought back into their groups or kept.
    void recoverEarlierRun(std::function<void(const RecoveryReport&)> done) {
        handOver_.queueRecovery(std::move(done));
    }
    // A kept specimen into the group its fields name, through the bound plug-in.
    void bringBack(RecordedSpecimen specimen, std::function<void(BringBackOutcome)> done) {
        handOver_.queueBringBack(std::move(specimen), std::move(done));
    }
    // Before the program ends: every held specimen on disk. The errors of those that are not.
    std::vector<std::string> secureHeldSpecimens() { return held_.secureForExit(); }

    // The specimen being recorded, null when none.
    const RecordedSpecimen* recording() { return held_.find(recordingId_); }
    // Specimens recorded and not yet stored or kept (the one loading included).
    std::size_t heldSpecimens() const { return held_.size(); }
    // Held specimens whose journal could not be written (a full disk); written again every few seconds.
    std::size_t specimensInMemoryOnly() const { return held_.inMemoryOnly(); }

    RunState runState() const { return state_; }
    // Set from a successful start until the end of the specimen, a stop or an abandoned run.
    bool runFlag() const { return runFlag_; }
    float speedTarget() const { return speedTarget_; }
    void setSpeedTarget(float target) { speedTarget_ = target; }
    // The continuous-test delay the plug-in answered for the last stored specimen (dll_test_endone): while
    // it is not 0 the one-second step shows neither the countdown of an armed run nor the stop text, and
    // an armed run waits for force without limit.
    int continuousTestDelay() const { return continuousTestDelay_; }
    float peakTimeMs() const { return peakTimeMs_; }
    const ChartAxes& axes() const { return axes_; }
    // The axes of 量程显示 "sys" and of a method with axes of its own, shown on the chart at once.
    void showSystemRange();
    void showMethodAxes(const methods::MethodChartAxes& own);
    // The upload flag handed to the plug-in: 1 when uploading is switched on.
    int uploadFlag() const { return settings_.uploadSwitch != 0 ? 1 : 0; }

    // Run clock restart: elapsed times beyond this many ms start the clock anew.
    static constexpr long long clockLimitMs = 9'999'999;

private:
    void setRunState(RunState state);
    void setRunFlag(bool flag);
    // Starts recording a specimen: the host's part of a start.
    void beginRecording(RunClock::time_point now, bool accepted);
    void followForce(RunClock::time_point now);
    void recordPoint(RunClock::time_point now, float force);
    // The break: the specimen's peak is fixed, marked on the chart with its images; its completion is
    // queued.
    void finishRecording();
    std::string forceText(float force) const;
    // Runs one step of a timer; an error is shown once and the timer carries on.
    template <typename Step>
    void guarded(Step&& step);

    controller::LiveMeasurement& live_;
    controller::PollCycle poll_;
    RunPlugin& plugin_;
    PluginQueue& queue_;
    RunChart& chart_;
    RunButtons& buttons_;
    RunStatus& status_;
    OperatorEntries& entries_;
    RunAlarms& alarms_;
    controller::PollLine& line_;
    LoadSettings loadSettings_;
    RunSettings settings_;
    ChartAxes axes_;
    HeldSpecimens held_;
    SpecimenHandOver handOver_;

    RunState state_ = RunState::Idle;
    bool runFlag_ = false;
    float speedTarget_ = 0.0f;
    RunClock::time_point clockStart_{};
    float peakTimeMs_ = 0.0f;
    double largestTime_ = 0.0;
    double largestForce_ = 0.0;
    int secondsCounter_ = 0;
    int secondsSinceUploadLabel_ = 0;
    int retryCounter_ = 0;
    int continuousTestDelay_ = 0;
    // After 停止 during loading: no automatic start until the force has fallen below the start threshold.
    bool autoStartBlocked_ = false;
    std::string lastError_;
    int recordingId_ = 0; // the specimen being recorded, 0 when none
};

} // namespace vamo::host
