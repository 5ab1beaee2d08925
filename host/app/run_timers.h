#pragma once

#include "host/app/core/run_interfaces.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <string_view>

namespace vamo::host {

// The run's two timers: the tick every 200 ms and the one-second step. Both are single-shot and start
// again after their step unless the step answers false (the watchdog ended the program, an armed run
// waited in vain) or the timers have ended. A step that throws has its error shown; its timer carries on.
class RunTimers {
public:
    using Step = std::function<bool(RunClock::time_point now)>;
    using ShowError = std::function<void(std::string_view text)>;

    static constexpr std::chrono::milliseconds tickPeriod{200};
    static constexpr std::chrono::milliseconds secondPeriod{1000};

    RunTimers(Step tickStep, Step secondStep, ShowError showError);

    void start();
    void stopTick();
    // Starts the one-second timer if it is not running.
    void ensureSecondRunning();
    // Stops both for good.
    void end();

    // The timer bodies, for the timers and for tests that drive time by hand.
    void tick();
    void second();

private:
    void step(const Step& work, QTimer& timer, std::chrono::milliseconds period);

    Step tickStep_;
    Step secondStep_;
    ShowError showError_;
    QTimer tickTimer_;
    QTimer secondTimer_;
    bool ended_ = false;
};

} // namespace vamo::host
