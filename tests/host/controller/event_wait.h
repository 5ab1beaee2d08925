#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace vamo::testing {

// How long a serial test waits for what the other end of the line should have done.
inline constexpr int serialWaitLimitMs = 5000;

// Runs the Qt event loop until `done` holds or the wait limit passes.
inline void runEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < serialWaitLimitMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace vamo::testing
