/*
 * Runs both periodic steps as single-shot timers that step() re-arms after the work returns. Each
 * period therefore counts from the end of a step, and a slow step cannot stack up calls. Each body
 * gets RunClock::now() as its time.
 */
#include "host/app/run_timers.h"

#include <exception>
#include <utility>

namespace vamo::host {

RunTimers::RunTimers(Step tickStep, Step secondStep, ShowError showError)
    : tickStep_(std::move(tickStep)),
      secondStep_(std::move(secondStep)),
      showError_(std::move(showError)) {
    tickTimer_.setSingleShot(true);
    secondTimer_.setSingleShot(true);
    QObject::connect(&tickTimer_, &QTimer::timeout, [this] { tick(); });
    QObject::connect(&secondTimer_, &QTimer::timeout, [this] { second(); });
}

void RunTimers::start() {
    tickTimer_.start(tickPeriod);
    secondTimer_.start(secondPeriod);
}

void RunTimers::stopTick() {
    tickTimer_.stop();
}

void RunTimers::ensureSecondRunning() {
    // Restarting an active timer would push its next step a whole period later, so a running one
    // is left as it is.
    if (!secondTimer_.isActive()) {
        secondTimer_.start(secondPeriod);
    }
}

void RunTimers::end() {
    ended_ = true;
    tickTimer_.stop();
    secondTimer_.stop();
}

void RunTimers::tick() {
    step(tickStep_, tickTimer_, tickPeriod);
}

void RunTimers::second() {
    step(secondStep_, secondTimer_, secondPeriod);
}

void RunTimers::step(const Step& work, QTimer& timer, std::chrono::milliseconds period) {
    bool carryOn = true;
    try {
        carryOn = work(RunClock::now());
    } catch (const std::exception& error) {
        showError_(error.what());
    }
    // ended_ is read after the work because the work itself may have called end(); re-arming then
    // would undo it.
    if (carryOn && !ended_) {
        timer.start(period);
    }
}

} // namespace vamo::host
