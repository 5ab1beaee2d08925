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

// The upload link label is refreshed when an idle second finds more than this many seconds since the
// last refresh: every sixth second.
constexpr int uploadLabelSeconds = 5;
// A journal or kept file that could not be written (a full disk) is tried again every few seconds.
constexpr int retryPeriod = 5;

long long millisecondsBetween(RunClock::time_point from, RunClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

} // namespace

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
      chart_(parts.chart),
      buttons_(parts.buttons),
      status_(parts.status),
      entries_(parts.entries),
      alarms_(parts.alarms),
      line_(parts.line),
      loadSettings_(std::move(loadSettings)),
      held_(parts.files, parts.status, [this](float force) { return forceText(force); }),
      handOver_({parts.plugin, parts.queue, parts.curve, parts.chart, parts.files, held_, parts.entries,
                 parts.alarms},
                {[this](float speedTarget) { speedTarget_ = speedTarget; },
                 [this](int endOneResult) {
                     continuousTestDelay_ = endOneResult;
                     if (recordingId_ == 0) {
                         status_.setStatus(StatusPanel::System, systemStateStopped);
                         live_.clearRun();
                     }
                 },
                 [this] { return recordingId_ != 0; }, [this](float force) { return forceText(force); }}) {
}

std::string RunControl::forceText(float force) const {
    return platform::formatFixed(force, live_.inputs().forceDecimals);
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

void RunControl::showMethodAxes(const methods::MethodChartAxes& own) {
    axes_.applyMethodAxes(own);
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
    specimen.library = plugin_.libraryName();
    specimen.acceptedBy = accepted ? plugin_.generation() : -1;
    specimen.tester = entries_.operatorName();
    specimen.startedAt = std::chrono::system_clock::now();
    specimen.uploadFlag = uploadFlag();
    specimen.fields = entries_.pluginFieldValues();
    specimen.groupAdvancesBefore = handOver_.groupAdvances();
    recordingId_ = held_.add(std::move(specimen)).id;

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
    // the queue until the plug-in is free. A loading stopped by 停止 is not recorded again.
    const float force = live_.values().force;
    if (autoStartBlocked_ && force < settings_.startThreshold) {
        autoStartBlocked_ = false;
    }
    if (force > settings_.startThreshold && recordingId_ == 0 && !autoStartBlocked_ && buttons_.startEnabled()
        && buttons_.autoStartTicked()) {
        guarded([&] { beginRecording(now, false); });
        clockStart_ = now - autoStartLead;
        if (recordingId_ != 0) {
            handOver_.queueStart(recordingId_);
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
            // Its peak is fixed now: whatever loads next is another specimen's.
            if (RecordedSpecimen* broken = held_.find(recordingId_)) {
                broken->stage = SpecimenStage::Broken;
            }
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
    const bool tracksPeak = runFlag() && force > settings_.zeroThreshold + peakMargin;
    if (tracksPeak && force > values.peakForce) {
        live_.setPeakForce(force);
        peakTimeMs_ = static_cast<float>(elapsed);
    }
    if (RecordedSpecimen* recording = held_.find(recordingId_)) {
        if (tracksPeak && force > recording->peakForce) {
            recording->peakForce = force;
            recording->peakTimeMs = static_cast<float>(elapsed);
        }
        const auto& inputs = live_.inputs();
        held_.addPoint(*recording, {platform::formatFixed(force, inputs.forceDecimals), elapsed,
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
    ++secondsSinceUploadLabel_;
    const RunState state = runState();
    if (state == RunState::Idle && secondsSinceUploadLabel_ > uploadLabelSeconds) {
        secondsSinceUploadLabel_ = 0;
        status_.refreshUploadLabel(settings_.uploadSwitch);
    }
    held_.commit();
    if (++retryCounter_ >= retryPeriod) {
        retryCounter_ = 0;
        held_.retry();
    }
    if (state == RunState::Finished) {
        secondsCounter_ = 0;
        clockStart_ = now;
        finishRecording();
        return true;
    }
    // During continuous testing an armed run waits for force without limit and says nothing.
    if (state == RunState::Armed && continuousTestDelay_ == 0) {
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
    if (runState() == RunState::Idle && continuousTestDelay_ == 0) {
        status_.setStatus(StatusPanel::Run, stoppedText);
    }
    return true;
}

void RunControl::finishRecording() {
    const int id = std::exchange(recordingId_, 0);
    setRunFlag(false);
    setRunState(RunState::Idle);
    RecordedSpecimen* broken = held_.find(id);
    if (broken == nullptr) {
        return;
    }
    broken->stage = SpecimenStage::Broken;
    chart_.addPeakMark(broken->peakTimeMs / 1000.0f, broken->peakForce,
                       "最大力 " + forceText(broken->peakForce) + "kN");
    guarded([&] { broken->images = chart_.renderImages(); });
    held_.saveState(*broken);
    buttons_.enableAfterSpecimen();
    handOver_.queueCompletion(id);
}

void RunControl::stop() {
    live_.watchdog().reset();
    buttons_.setStartEnabled(false);
    status_.setStatus(StatusPanel::Upload, uploadStatusText(settings_.uploadSwitch));
    status_.setStatus(StatusPanel::Run, stoppedText);
    secondsCounter_ = 0;
    if (const int id = recordingId_; id != 0) {
        switch (runState()) {
        case RunState::Loading:
            // Stopped while loading: recorded once, kept as it stands; the loading that goes on is not
            // recorded again as a new specimen.
            recordingId_ = 0;
            if (RecordedSpecimen* stopped = held_.find(id)) {
                stopped->stopped = true;
                stopped->notStoredReason = "试验停止";
                held_.keep(id);
            }
            autoStartBlocked_ = true;
            break;
        case RunState::Unloading:
        case RunState::Finished:
            // It broke: stored as every broken specimen.
            finishRecording();
            break;
        default:
            recordingId_ = 0;
            held_.release(id); // armed; nothing was loaded
            break;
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
    if (handOver_.endGroup(uploadFlag())) {
        plugin_.rebind();
    }
}

void RunControl::abandonRun() {
    if (runState() != RunState::Armed && runState() != RunState::Idle) {
        return; // a specimen is loading: it is recorded to its end
    }
    if (const int id = std::exchange(recordingId_, 0); id != 0) {
        held_.release(id);
    }
    setRunFlag(false);
    setRunState(RunState::Idle);
}

} // namespace vamo::host
