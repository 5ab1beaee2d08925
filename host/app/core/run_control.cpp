#include "host/app/core/run_control.h"

#include "host/app/core/station_texts.h"
#include "platform/log.h"
#include "platform/number_text.h"

#include <cmath>
#include <exception>
#include <utility>

namespace vamo::host {

namespace {

constexpr std::string_view runningText = " 运行:----";
constexpr std::string_view stoppedText = " 停止:----";

// The automatic start dates the run clock back, so that the curve of a specimen that was already
// loading when the run armed begins at about 2 s.
constexpr auto autoStartLead = std::chrono::milliseconds(2000);
constexpr auto startButtonHold = std::chrono::milliseconds(330);

// Peaks are tracked only above the zero threshold plus this margin (kN).
constexpr float peakMargin = 5.0f;

// Every sixth idle second the upload link label is refreshed.
constexpr int uploadLabelPeriod = 5;
// A specimen that could not be kept (a full disk) is tried again every few seconds.
constexpr int keepRetryPeriod = 5;

long long millisecondsBetween(RunClock::time_point from, RunClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

} // namespace

float toThreeDecimals(float value) {
    return static_cast<float>(std::round(static_cast<double>(value) * 1000.0) / 1000.0);
}

RunSettings runSettingsOf(const settings::SysSettings& settings) {
    RunSettings run;
    run.startThreshold = settings.startThreshold;
    run.recordThreshold = settings.recordThreshold;
    run.zeroThreshold = settings.zeroForceThreshold;
    run.waitSeconds = settings.runWaitSeconds;
    run.uploadSwitch = settings.uploadEnabled;
    return run;
}

RunControl::RunControl(RunParts parts, LoadSettings loadSettings)
    : live_(parts.live),
      plugin_(parts.plugin),
      queue_(parts.queue),
      curve_(parts.curve),
      chart_(parts.chart),
      files_(parts.files),
      buttons_(parts.buttons),
      status_(parts.status),
      entries_(parts.entries),
      alarms_(parts.alarms),
      line_(parts.line),
      loadSettings_(std::move(loadSettings)) {
}

void RunControl::setRunState(RunState state) {
    if (state != state_) {
        platform::logInfo(platform::LogArea::Run, "run state " + std::to_string(static_cast<int>(state_))
                                                      + " -> " + std::to_string(static_cast<int>(state)));
    }
    state_ = state;
    live_.setRunInProgress(state != RunState::Idle);
}

void RunControl::setRunFlag(bool flag) {
    runFlag_ = flag;
    live_.setRunFlag(flag);
}

void RunControl::applySettings(const settings::SysSettings& settings) {
    settings_ = runSettingsOf(settings);
    live_.setZeroThreshold(settings.zeroForceThreshold);
    live_.setDecimals(settings::DisplayDecimals::Force, settings.forceDecimals);
    live_.setDecimals(settings::DisplayDecimals::Strength, settings.strengthDecimals);
    live_.setDecimals(settings::DisplayDecimals::Speed, settings.speedDecimals);
}

void RunControl::showSystemRange() {
    axes_.applySystemRange();
    chart_.showAxes(axes_);
}

void RunControl::showAeratedBlockAxes() {
    axes_.applyAeratedBlock();
    chart_.showAxes(axes_);
}

template <typename Step>
void RunControl::guarded(Step&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        // A failure that repeats every tick (a locked curve database) is shown once, not five times a second.
        if (lastError_ != error.what()) {
            lastError_ = error.what();
            alarms_.showError(lastError_);
        }
    }
}

bool RunControl::start(RunClock::time_point now) {
    // A press that waited in the queue does nothing when a specimen began loading meanwhile: that one
    // has started its own run.
    if (recordingId_ != 0) {
        return false;
    }
    // A missing plug-in or export is reported by the binding and gives no answer.
    const auto answer = plugin_.start(entries_.operatorName());
    if (!answer) {
        return false;
    }
    speedTarget_ = toThreeDecimals(*answer);
    if (speedTarget_ == 0.0f) {
        if (recordingId_ == 0) {
            buttons_.setStartEnabled(true);
            setRunState(RunState::Idle);
        }
        return false;
    }
    if (recordingId_ != 0) {
        return false; // a specimen began loading under the plug-in's box; it has a start of its own
    }
    beginRecording(now, true);
    return true;
}

void RunControl::beginRecording(RunClock::time_point now, bool accepted) {
    setRunFlag(true);
    buttons_.setStartEnabled(false);
    // Settings that cannot be read leave the last ones in force: the specimen is recorded all the same.
    guarded([&] { applySettings(loadSettings_()); });
    axes_.resetForRun();
    chart_.clearSeries();
    chart_.showAxes(axes_);
    largestTime_ = 0.0;
    largestForce_ = 0.0;

    RecordedSpecimen specimen;
    specimen.id = nextSpecimenId_++;
    specimen.library = plugin_.libraryName();
    specimen.acceptedBy = accepted ? plugin_.generation() : -1;
    specimen.tester = entries_.operatorName();
    specimen.startedAt = std::chrono::system_clock::now();
    specimen.uploadFlag = uploadFlag();
    specimen.fields = entries_.pluginFieldValues();
    recordingId_ = specimen.id;
    specimens_.emplace(specimen.id, std::move(specimen));

    live_.startSpecimen();
    peakTimeMs_ = 0.0f;
    setRunState(RunState::Armed);
    secondsCounter_ = 0;
    lastError_.clear();
    clockStart_ = now;
    chart_.addCurvePoint(0.0, 0.0);
    buttons_.enableSecondTimer();
    status_.setStatus(StatusPanel::System, systemStateLoading);
}

bool RunControl::tick(RunClock::time_point now) {
    auto& watchdog = live_.watchdog();
    if (watchdog.reached()) {
        alarms_.communicationTimeout();
        return false;
    }
    watchdog.increment();

    // Rising force starts a recording at once, whatever box is open; the plug-in's start for it waits in
    // the queue until the plug-in is free.
    const float force = live_.values().force;
    if (force > settings_.startThreshold && recordingId_ == 0 && buttons_.startEnabled()
        && buttons_.autoStartTicked()) {
        guarded([&] { beginRecording(now, false); });
        clockStart_ = now - autoStartLead;
        if (const int id = recordingId_; id != 0) {
            queue_.submit([this, id] {
                if (RecordedSpecimen* recorded = specimen(id);
                    recorded != nullptr && recorded->acceptedBy < 0 && recorded->notStoredReason.empty()) {
                    acceptSpecimen(*recorded);
                }
            });
        }
    }

    const RunState state = runState();
    if (state == RunState::Armed || state == RunState::Loading || state == RunState::Unloading) {
        followForce(now);
    }

    line_.sendPoll(poll_.send_next_frame());
    return true;
}

void RunControl::followForce(RunClock::time_point now) {
    const float force = live_.values().force;
    if (force > settings_.startThreshold) {
        if (runState() == RunState::Armed) {
            setRunState(RunState::Loading);
        }
        status_.setStatus(StatusPanel::Run, runningText);
    } else {
        if (runState() == RunState::Loading) {
            setRunState(RunState::Unloading);
        }
        if (runState() == RunState::Unloading && force < settings_.startThreshold / 2.0f) {
            secondsCounter_ = 0;
            setRunState(RunState::Finished);
            setRunFlag(false);
        }
    }
    if (force > settings_.recordThreshold) {
        recordPoint(now, force);
    } else {
        clockStart_ = now;
    }
}

void RunControl::recordPoint(RunClock::time_point now, float force) {
    const long long elapsed = millisecondsBetween(clockStart_, now);
    if (elapsed < 0 || elapsed > clockLimitMs) {
        clockStart_ = now;
    }
    live_.setElapsed(elapsed);
    const auto& values = live_.values();
    const double seconds = static_cast<double>(elapsed) / 1000.0;
    if (elapsed > 0) {
        chart_.addCurvePoint(seconds, force);
        largestTime_ = std::max(largestTime_, seconds);
        largestForce_ = std::max(largestForce_, static_cast<double>(force));
    }
    if (runFlag() && force > settings_.zeroThreshold + peakMargin && force > values.peakForce) {
        live_.setPeakForce(force);
        peakTimeMs_ = static_cast<float>(elapsed);
    }
    if (RecordedSpecimen* recording = specimen(recordingId_)) {
        const auto& inputs = live_.inputs();
        recording->points.push_back({platform::formatFixed(force, inputs.forceDecimals), elapsed,
                                     platform::formatFixed(values.loadingSpeed, inputs.speedDecimals)});
    }
    const ChartAxes before = axes_;
    axes_.growFor(largestTime_, largestForce_);
    if (!(axes_.time == before.time && axes_.force == before.force)) {
        chart_.showAxes(axes_);
    }
}

bool RunControl::second(RunClock::time_point now) {
    ++secondsCounter_;
    ++fiveSecondCounter_;
    const RunState state = runState();
    if (state == RunState::Idle && fiveSecondCounter_ > uploadLabelPeriod) {
        fiveSecondCounter_ = 0;
        status_.refreshUploadLabel(settings_.uploadSwitch);
    }
    if (!unkept_.empty() && ++keepRetryCounter_ >= keepRetryPeriod) {
        keepRetryCounter_ = 0;
        keepUnkeptSpecimens();
    }
    if (state == RunState::Finished) {
        secondsCounter_ = 0;
        clockStart_ = now;
        finishRecording();
        return true;
    }
    if (state == RunState::Armed && lastEndOneResult_ == 0) {
        if (live_.values().force >= settings_.recordThreshold) {
            status_.setStatus(StatusPanel::Run, runningText);
        } else {
            status_.setStatus(StatusPanel::Run,
                              " 等待时间:" + std::to_string(settings_.waitSeconds - secondsCounter_) + "秒");
        }
        if (secondsCounter_ >= settings_.waitSeconds) {
            status_.setStatus(StatusPanel::Run, stoppedText);
            secondsCounter_ = 0;
            abandonRun();
            return false;
        }
    }
    if (runState() == RunState::Idle && lastEndOneResult_ == 0) {
        status_.setStatus(StatusPanel::Run, stoppedText);
    }
    return true;
}

RecordedSpecimen* RunControl::specimen(int id) {
    const auto found = specimens_.find(id);
    return found == specimens_.end() ? nullptr : &found->second;
}

void RunControl::finishRecording() {
    const int id = std::exchange(recordingId_, 0);
    setRunFlag(false);
    setRunState(RunState::Idle);
    RecordedSpecimen* recorded = specimen(id);
    if (recorded == nullptr) {
        return;
    }
    const float peak = live_.values().peakForce;
    recorded->peakForce = peak;
    recorded->peakTimeMs = peakTimeMs_;
    recorded->finished = true;
    chart_.addPeakMark(peakTimeMs_ / 1000.0f, peak,
                       "最大力 " + platform::formatFixed(peak, live_.inputs().forceDecimals) + "kN");
    guarded([&] { recorded->images = chart_.renderImages(); });
    buttons_.enableAfterSpecimen();
    queue_.submit([this, id] { completeSpecimen(id); });
}

bool RunControl::acceptSpecimen(RecordedSpecimen& recorded) {
    const int id = recorded.id;
    const auto refuse = [&](std::string reason) {
        if (RecordedSpecimen* still = specimen(id)) {
            still->notStoredReason = std::move(reason);
        }
        return false;
    };
    if (!plugin_.loaded()) {
        plugin_.reportUnavailable();
        return refuse("没有加载试验方法");
    }
    if (plugin_.libraryName() != recorded.library) {
        return refuse("试验方法已更改");
    }
    std::optional<float> answer;
    try {
        answer = plugin_.start(recorded.tester);
    } catch (const std::exception& error) {
        alarms_.showError(error.what());
        return refuse(error.what());
    }
    // The start may have shown boxes: look the specimen up again.
    RecordedSpecimen* still = specimen(id);
    if (still == nullptr) {
        return false;
    }
    if (!answer || toThreeDecimals(*answer) == 0.0f) {
        return refuse("试验方法未接受开始");
    }
    speedTarget_ = toThreeDecimals(*answer);
    still->acceptedBy = plugin_.generation();
    return true;
}

void RunControl::completeSpecimen(int id) {
    RecordedSpecimen* recorded = specimen(id);
    if (recorded == nullptr) {
        return;
    }
    // A start accepted by an instance of the plug-in that has since been unloaded (打印报告, 结束一组)
    // is made again on the one loaded now.
    if (recorded->notStoredReason.empty() && !plugin_.loaded()) {
        plugin_.reportUnavailable();
        recorded->notStoredReason = "没有加载试验方法";
    }
    if (recorded->notStoredReason.empty()
        && (recorded->acceptedBy == plugin_.generation() || acceptSpecimen(*recorded))) {
        storeSpecimen(*specimen(id));
    }
    recorded = specimen(id);
    if (recorded == nullptr) {
        return;
    }
    RecordedSpecimen held = std::move(*recorded);
    specimens_.erase(id);
    if (!held.notStoredReason.empty()) {
        keepSpecimen(std::move(held));
    }
}

void RunControl::storeSpecimen(RecordedSpecimen& recorded) {
    const int id = recorded.id;
    try {
        curve_.write(recorded.points);
    } catch (const std::exception& error) {
        // Without its curve the plug-in would store half a specimen: it is kept whole instead.
        alarms_.showError(error.what());
        recorded.notStoredReason = error.what();
        return;
    }
    writeChartImages(recorded.images);
    const float peak = recorded.peakForce;
    const auto result = plugin_.endOne(uploadFlag(), peak);
    RecordedSpecimen* still = specimen(id);
    if (still == nullptr) {
        return;
    }
    if (!result) {
        still->notStoredReason = "试验方法无法完成试样";
        return;
    }
    lastEndOneResult_ = *result;
    if (const auto stored = plugin_.specimenStored(); stored && !*stored) {
        still->notStoredReason = "试验方法没有存入试样";
    }
    if (recordingId_ == 0) {
        status_.setStatus(StatusPanel::System, systemStateStopped);
        live_.clearRun();
    }
}

void RunControl::writeChartImages(const ChartImages& images) {
    // The images serve the upload program; a folder that cannot take them must not cost the specimen.
    // The error is shown when it first occurs, not after every specimen.
    try {
        files_.writeChartImages(images);
        imageError_.clear();
    } catch (const std::exception& error) {
        if (imageError_ != error.what()) {
            imageError_ = error.what();
            alarms_.showError(imageError_);
        }
    }
}

void RunControl::keepSpecimen(RecordedSpecimen recorded) {
    const std::string peak = platform::formatFixed(recorded.peakForce, live_.inputs().forceDecimals);
    try {
        const auto file = files_.keep(recorded);
        status_.showNotice("试样(最大力 " + peak + "kN)未存入试验记录(" + recorded.notStoredReason
                           + "), 已另存为 " + file.filename().string());
        platform::logWarning(platform::LogArea::Run, "specimen of " + peak + " kN not stored by the plug-in ("
                                                         + recorded.notStoredReason + "): kept in "
                                                         + file.string());
        keepError_.clear();
    } catch (const std::exception& error) {
        if (keepError_ != error.what()) {
            keepError_ = error.what();
            platform::logWarning(platform::LogArea::Run,
                                 "specimen of " + peak + " kN could not be kept yet: " + keepError_);
        }
        status_.showNotice("试样(最大力 " + peak + "kN)暂存于内存, 无法写入文件: " + keepError_);
        unkept_.push_back(std::move(recorded));
    }
}

void RunControl::keepUnkeptSpecimens() {
    std::vector<RecordedSpecimen> waiting = std::move(unkept_);
    unkept_.clear();
    for (auto& recorded : waiting) {
        keepSpecimen(std::move(recorded));
    }
}

void RunControl::keepHeldSpecimens(const std::string& reason) {
    std::map<int, RecordedSpecimen> held = std::move(specimens_);
    specimens_.clear();
    recordingId_ = 0;
    for (auto& [id, recorded] : held) {
        if (recorded.points.empty() && recorded.peakForce == 0.0f) {
            continue; // armed and never loaded
        }
        if (!recorded.finished) {
            recorded.peakForce = live_.values().peakForce;
            recorded.peakTimeMs = peakTimeMs_;
        }
        if (recorded.notStoredReason.empty()) {
            recorded.notStoredReason = reason;
        }
        keepSpecimen(std::move(recorded));
    }
    keepUnkeptSpecimens();
}

void RunControl::stop() {
    live_.watchdog().reset();
    buttons_.setStartEnabled(false);
    status_.setStatus(StatusPanel::Upload, uploadStatusText(settings_.uploadSwitch));
    status_.setStatus(StatusPanel::Run, stoppedText);
    secondsCounter_ = 0;
    // A specimen stopped while loading was loaded all the same: it is kept, not stored.
    if (const int id = std::exchange(recordingId_, 0); id != 0) {
        RecordedSpecimen held = std::move(*specimen(id));
        specimens_.erase(id);
        if (runState() != RunState::Armed) {
            held.peakForce = live_.values().peakForce;
            held.peakTimeMs = peakTimeMs_;
            held.finished = true;
            held.notStoredReason = "试验停止";
            keepSpecimen(std::move(held));
        }
    }
    plugin_.stop();
    setRunState(RunState::Idle);
    setRunFlag(false);
    status_.setStatus(StatusPanel::System, systemStateStopped);
    live_.setPeakForce(0.0f);
    buttons_.enableStartAfter(startButtonHold);
}

void RunControl::endGroup() {
    status_.setStatus(StatusPanel::System, systemStateStopped);
    if (plugin_.endAll(uploadFlag())) {
        plugin_.rebind();
    }
}

void RunControl::abandonRun() {
    if (runState() != RunState::Armed && runState() != RunState::Idle) {
        return; // a specimen is loading: it is recorded to its end
    }
    if (const int id = std::exchange(recordingId_, 0); id != 0) {
        specimens_.erase(id);
    }
    setRunFlag(false);
    setRunState(RunState::Idle);
}

} // namespace vamo::host
