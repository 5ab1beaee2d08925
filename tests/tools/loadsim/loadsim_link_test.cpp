// The station's own serial path against the simulator: the port adapter opens loadsim's pseudo-terminal
// as COM1 of a program folder, the poll cycle asks, the receive buffer and the live values decode.
#include "binary_harness.h"
#include "host/controller/live_measurement.h"
#include "host/controller/poll_cycle.h"
#include "host/controller/receive_buffer.h"
#include "host/controller/serial_port.h"
#include "host/controller/serial_settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace vamo::loadsim::test {
namespace {

TEST(LoadsimThroughTheSerialAdapter, ForceRisesToTheBreakAndFallsBackWithThePeakReported) {
    int argc = 1;
    char name[] = "loadsim_link_tests";
    char* argv[] = {name, nullptr};
    // QTimer and the port's event handling need a QCoreApplication. Qt requires argc and argv to
    // stay valid for its whole lifetime, so they are locals of the test.
    QCoreApplication application(argc, argv);

    vamo::testing::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "dev");
    // Same single 20 kN specimen with a hold as the binary test. Noise 0 makes the decoded values
    // exact.
    LoadsimProcess simulator({"--link", (folder.path() / "dev/com1").string(), "--breaks", "20", "--rate",
                              "20", "--pause", "1", "--hold", "0.3", "--noise", "0", "--seed", "7"},
                             folder.path() / "loadsim.err");
    const auto ready = simulator.readLine(std::chrono::seconds(5));
    ASSERT_TRUE(ready.has_value());
    ASSERT_EQ(ready->rfind("loadsim: ready on ", 0), 0u) << *ready;

    controller::LiveMeasurement live;
    // Bytes flow from the port into the receive buffer, which passes each decoded frame to the
    // live values that the checks read.
    controller::ReceiveBuffer buffer(
        [&](const controller::MeasurementFrame& frame) { live.applyFrame(frame); });
    serial::SerialPortAdapter port(
        [&](const std::uint8_t* bytes, std::size_t count) { buffer.deliver(bytes, count); });
    // Default line settings. The folder is the program folder whose dev/com1 link loadsim created.
    port.open(controller::lineSettingsFrom(settings::SerialSettings{}), folder.path());

    controller::PollCycle poll;
    float highestForce = 0.0f;
    bool fellBack = false;
    bool everyPollWritten = true;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto frame = poll.send_next_frame();
        // The write is placed first so the && never skips it after an earlier failed write.
        everyPollWritten = port.write(frame.data(), frame.size()) && everyPollWritten;
        highestForce = std::max(highestForce, live.values().force);
        // Falling back counts only after the force has reached exactly 20.0, so the idle zeros
        // before loading do not count.
        fellBack = fellBack || (highestForce == 20.0f && live.values().force == 0.0f);
    });
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    // Stops after 6 s, or as soon as the fall back and a peak near 20 are both seen. processEvents
    // is what runs the timer and the port's reading.
    while (clock.elapsed() < 6000 && !(fellBack && live.values().peakForce >= 19.99f)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    tick.stop();

    EXPECT_FLOAT_EQ(highestForce, 20.0f) << "the break force, held for 0.3 s, is seen";
    EXPECT_TRUE(fellBack) << "the force falls back to 0 after the break";
    EXPECT_TRUE(everyPollWritten);
    EXPECT_FLOAT_EQ(live.values().peakForce, 20.0f) << "the controller's peak frames report the break force";
    // The peak text is shown with two decimals.
    EXPECT_EQ(live.texts().max_press_windows, "20.00");
    EXPECT_GT(buffer.counters().framesDecoded, 20u);
    // Without garbage or split answers, every byte should have decoded as part of a frame.
    EXPECT_EQ(buffer.counters().bytesDroppedByResync, 0u);

    port.close();
    simulator.sendSignal(SIGTERM);
    EXPECT_EQ(simulator.waitForExit(std::chrono::seconds(5)), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / "dev/com1"));
}

} // namespace
} // namespace vamo::loadsim::test
