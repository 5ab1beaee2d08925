#pragma once

#include "host/app/core/chart_axes.h"
#include "host/app/core/plugin_queue.h"
#include "host/app/core/run_interfaces.h"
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
// recognising the end of a specimen, recording the curve and handing the specimen to the plug-in.
// tick() is the 200 ms timer's work, second() the one-second timer's; both take the present instant so
// that tests drive them with a fake clock.
//
// The run belongs to the host, the record to the plug-in: the timers record every specimen whose force
// crosses the start threshold, whatever box is open, and never enter the plug-in themselves. What the
// plug-in does for a specimen (its start, then its completion with the specimen's own curve and peak)
// goes through the plug-in queue and runs as soon as the plug-in is free. A specimen that no plug-in
// accepts or stores is kept in a file of its own (SpecimenFiles::keep), with a notice.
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
    // 停止.
    void stop();
    // 结束一组.
    void endGroup();
    // Opening the test-method menu or printing abandons a run that is armed without force; a specimen
    // already loading is recorded to its end.
    void abandonRun();
    // Keeps every specimen still held (shutdown): none is lost with the program.
    void keepHeldSpecimens(const std::string& reason);

    // The specimen being recorded, null when none.
    const RecordedSpecimen* recording() const {
        const auto found = specimens_.find(recordingId_);
        return found == specimens_.end() ? nullptr : &found->second;
    }
    // Specimens recorded and not yet stored or kept (the one loading included).
    std::size_t heldSpecimens() const { return specimens_.size(); }
    // Specimens that could not be kept yet (a full disk); tried again every few seconds.
    std::size_t unkeptSpecimens() const { return unkept_.size(); }

    RunState runState() const { return state_; }
    // Set from a successful start until the end of the specimen, a stop or an abandoned run.
    bool runFlag() const { return runFlag_; }
    float speedTarget() const { return speedTarget_; }
    void setSpeedTarget(float target) { speedTarget_ = target; }
    int lastEndOneResult() const { return lastEndOneResult_; }
    float peakTimeMs() const { return peakTimeMs_; }
    const ChartAxes& axes() const { return axes_; }
    // The axes of 量程显示 "sys" and of the aerated-block method, shown on the chart at once.
    void showSystemRange();
    void showAeratedBlockAxes();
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
    // The end of a specimen as the host sees it: peak mark, chart images, controls; the plug-in's part
    // is queued.
    void finishRecording();
    RecordedSpecimen* specimen(int id);
    // The plug-in's start for a specimen recorded without one; false when it was refused or cannot be
    // reached (the reason is kept with the specimen).
    bool acceptSpecimen(RecordedSpecimen& specimen);
    void completeSpecimen(int id);
    void storeSpecimen(RecordedSpecimen& specimen);
    void keepSpecimen(RecordedSpecimen specimen);
    void keepUnkeptSpecimens();
    void writeChartImages(const ChartImages& images);
    // Runs one step of a timer; an error is shown once and the timer carries on.
    template <typename Step>
    void guarded(Step&& step);

    controller::LiveMeasurement& live_;
    controller::PollCycle poll_;
    RunPlugin& plugin_;
    PluginQueue& queue_;
    CurveStore& curve_;
    RunChart& chart_;
    SpecimenFiles& files_;
    RunButtons& buttons_;
    RunStatus& status_;
    OperatorEntries& entries_;
    RunAlarms& alarms_;
    controller::PollLine& line_;
    LoadSettings loadSettings_;
    RunSettings settings_;
    ChartAxes axes_;

    RunState state_ = RunState::Idle;
    bool runFlag_ = false;
    float speedTarget_ = 0.0f;
    RunClock::time_point clockStart_{};
    float peakTimeMs_ = 0.0f;
    double largestTime_ = 0.0;
    double largestForce_ = 0.0;
    int secondsCounter_ = 0;
    int fiveSecondCounter_ = 0;
    int lastEndOneResult_ = 0;
    std::string lastError_;
    std::string imageError_;

    std::map<int, RecordedSpecimen> specimens_;
    int recordingId_ = 0; // the specimen being recorded, 0 when none
    int nextSpecimenId_ = 1;
    std::vector<RecordedSpecimen> unkept_;
    int keepRetryCounter_ = 0;
    std::string keepError_;
};

// A speed or threshold taken to three decimals, half away from zero.
float toThreeDecimals(float value);

} // namespace vamo::host
