// The station line over the real serial port adapter and a pseudo-terminal: the test holds the master side
// and plays the controller.

#include "host/controller/serial_port.h"
#include "host/controller/station_line.h"
#include "platform/log.h"
#include "tests/host/controller/event_wait.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vamo::controller {
namespace {

using Bytes = std::vector<std::uint8_t>;

using vamo::testing::runEventsUntil;

// A force frame of 500 (5.00 kN).
const Bytes forceFrame{0xA5, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0xF4, 0x5A};

class StationLineTest : public ::testing::Test {
protected:
    // One application object serves the whole suite so runEventsUntil can process Qt events; argc_
    // and argv_ are static because Qt requires them to stay valid while the application lives.
    static void SetUpTestSuite() { application_ = new QCoreApplication(argc_, argv_); }
    static void TearDownTestSuite() {
        delete application_;
        application_ = nullptr;
    }

    void SetUp() override {
        // Only Serial-area messages are kept, so log holds the line's reports in the order they
        // were written.
        platform::setLogSink([this](platform::LogArea area, platform::LogLevel, std::string_view message) {
            if (area == platform::LogArea::Serial) {
                log.emplace_back(message);
            }
        });
    }
    // The sink captures this, so it is cleared before the fixture is destroyed; otherwise a later
    // message would write into a vector that no longer exists.
    void TearDown() override { platform::setLogSink({}); }

    // The controller at <station>/dev/com1, the port of the default serial settings.
    void plugInController() {
        // The pseudo-terminal's link sits where the settings tests show port 1 is looked for, so
        // the line opens it without asking.
        controller = std::make_unique<vamo::testing::PseudoTerminal>(station / "dev/com1");
    }

    // Events are processed until at least count bytes arrived, so more may be returned; the
    // closed-line check relies on the wait giving up and returning what it has.
    Bytes readFromHost(std::size_t count) const {
        Bytes received;
        runEventsUntil([&] {
            const Bytes chunk = controller->readAvailable();
            received.insert(received.end(), chunk.begin(), chunk.end());
            return received.size() >= count;
        });
        return received;
    }

    // Bytes go straight into the line, past the port and the pseudo-terminal, so framing can be
    // tested without I/O.
    void deliver(const Bytes& bytes) { line.deliver(bytes.data(), bytes.size()); }

    vamo::testing::TempFolder station;
    std::unique_ptr<vamo::testing::PseudoTerminal> controller;
    vamo::testing::ScriptedDialogs dialogs;
    std::vector<std::string> log;
    std::vector<MeasurementFrame> frames;
    // Declared before line, since line is built from it; its callback refers to line, which is
    // only reached once bytes arrive after construction.
    serial::SerialPortAdapter port{
        [this](const std::uint8_t* bytes, std::size_t count) { line.deliver(bytes, count); }};
    StationLine line{port, station / "sys_set.ini", station.path(),
                     [this](const MeasurementFrame& frame) { frames.push_back(frame); }};

    static inline int argc_ = 1;
    static inline char argv0_[] = "serial_tests";
    static inline char* argv_[] = {argv0_, nullptr};
    static inline QCoreApplication* application_ = nullptr;
};

TEST_F(StationLineTest, CarriesPollsToTheControllerAndItsFramesToTheSinkUntilClosed) {
    plugInController();
    // The answer callback would cancel and no dialog is shown, so the port opened at the first
    // attempt.
    ASSERT_TRUE(line.openOrAskForSettings(dialogs, [] { return false; }));
    EXPECT_TRUE(dialogs.shown.empty());

    PollCycle cycle;
    const FrameBytes poll = cycle.send_next_frame();
    line.sendPoll(poll);
    // The controller must read the poll byte for byte, with nothing added.
    EXPECT_EQ(readFromHost(poll.size()), Bytes(poll.begin(), poll.end()));

    ASSERT_TRUE(controller->write(forceFrame));
    runEventsUntil([&] { return !frames.empty(); });
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, FrameType::Force);
    EXPECT_EQ(frames[0].value, 500);

    line.close();
    EXPECT_FALSE(port.isOpen());
    ASSERT_FALSE(log.empty());
    // Closing writes the totals as the last Serial report.
    EXPECT_EQ(log.back(), LineReport::totals(line.counters()));
    EXPECT_EQ(line.counters().framesDecoded, 1u);
    line.sendPoll(poll); // a closed line takes no poll
    // No byte reaches the controller within the wait.
    EXPECT_TRUE(readFromHost(1).empty());
}

TEST_F(StationLineTest, APortThatWillNotOpenAsksForOtherSettingsUntilItOpensOrTheOperatorGivesUp) {
    struct Case {
        const char* name;
        std::vector<bool> answers; // the serial settings dialog: true when confirmed
        bool fixedAtLastAnswer; // the controller is plugged in before the last confirmation
        bool opened;
        int asked;
    };
    const Case cases[] = {
        {"cancelled at once", {false}, false, false, 1},
        {"confirmed twice, cancelled", {true, true, false}, false, false, 3},
        {"confirmed once the controller is there", {true, true}, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        dialogs.shown.clear();
        std::filesystem::create_directories(station / "dev");
        // create_symlink fails on an existing path, so the link left by the previous case or by
        // the pseudo-terminal is removed first.
        std::filesystem::remove(station / "dev/com1");
        // A dangling link is still chosen as the device, so opening fails rather than falling back
        // to /dev/ttyS0.
        std::filesystem::create_symlink(station / "no-such-device", station / "dev/com1");
        int asked = 0;
        const bool opened = line.openOrAskForSettings(dialogs, [&] {
            const bool answer = c.answers[static_cast<std::size_t>(asked)];
            // In the last case the first answer retries and fails, and the second plugs in the
            // controller before confirming, so the retry opens and asked is 2; each failure shows
            // the error dialog once.
            if (++asked == static_cast<int>(c.answers.size()) && c.fixedAtLastAnswer) {
                plugInController();
            }
            return answer;
        });
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(port.isOpen(), c.opened);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(dialogs.messages(),
                  std::vector<std::string>(static_cast<std::size_t>(c.asked), "串口打开错误|错误"));
    }
}

TEST_F(StationLineTest, OpeningAgainStartsWithAnEmptyBufferAndAReportOfItsOwn) {
    plugInController();
    line.open();
    // The three stray bytes before the frame are dropped while resynchronising and show up in the
    // first report.
    deliver({0x01, 0x02, 0x03});
    deliver(forceFrame);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("3 bytes dropped by resynchronisation (+3)"), std::string::npos) << log[0];
    deliver(Bytes(forceFrame.begin(), forceFrame.begin() + 5)); // half a frame when the port is opened again

    // Opening again discards the five buffered bytes and restarts the counters.
    line.open();
    deliver({0x01});
    deliver(forceFrame);
    EXPECT_EQ(frames.size(), 2u) << "the half frame of before is gone";
    ASSERT_EQ(log.size(), 2u) << "trouble after opening again is reported at once";
    // Counts cover the second opening only: one frame decoded though two arrived in all, and one
    // dropped byte, so the discarded half frame is not counted as dropped.
    EXPECT_EQ(
        log[1],
        "line: 1 frames decoded (+1), 1 bytes dropped by resynchronisation (+1), 0 frames of unknown type "
        "(+0), 0 deliveries dropped (+0)");
}

} // namespace
} // namespace vamo::controller
