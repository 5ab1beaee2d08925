// The serial port adapter over a pseudo-terminal: the test holds the master side and plays the controller.

#include "host/controller/frame.h"
#include "host/controller/poll_cycle.h"
#include "host/controller/receive_buffer.h"
#include "host/controller/serial_port.h"
#include "host/controller/serial_settings.h"
#include "tests/host/controller/event_wait.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vamo::serial {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using vamo::testing::runEventsUntil;
// Kept short so that every wait in this file shares the same limit.
constexpr int kWaitLimitMs = vamo::testing::serialWaitLimitMs;

// The controller's end of a pseudo-terminal whose slave is linked as <program folder>/dev/com1.
class PseudoTerminal {
public:
    // The folder that holds dev/com1 is the one handed to open as the program folder.
    const fs::path& programFolder() const { return folder_.path(); }

    // ASSERT only works in a void function. A failed write ends the calling test's current
    // statement, not the whole test.
    void writeToHost(const Bytes& bytes) { ASSERT_TRUE(line_.write(bytes)); }

    // Reads what the host sent, running the event loop so that the adapter's queued bytes go out.
    Bytes readFromHost(std::size_t count) {
        Bytes received;
        QElapsedTimer clock;
        clock.start();
        // It stops at count bytes or at the wait limit. A short result shows up as a mismatch in
        // the caller's comparison.
        while (received.size() < count && clock.elapsed() < kWaitLimitMs) {
            // Writes queued by the adapter only go out while Qt events are processed, so the loop
            // spins 10 ms at a time.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const Bytes chunk = line_.readAvailable();
            received.insert(received.end(), chunk.begin(), chunk.end());
        }
        return received;
    }

private:
    vamo::testing::TempFolder folder_;
    // line_ is declared after folder_, so the folder exists before the link is made inside it and
    // is removed only after the terminal is gone.
    vamo::testing::PseudoTerminal line_{folder_ / "dev/com1"};
};

class SerialPortAdapterTest : public ::testing::Test {
protected:
    // One QCoreApplication serves the whole suite. The adapter's reads and writes need its event
    // loop.
    static void SetUpTestSuite() { application_ = new QCoreApplication(argc_, argv_); }
    static void TearDownTestSuite() {
        delete application_;
        application_ = nullptr;
    }

    static inline int argc_ = 1;
    // Qt needs argc and argv to stay valid for the application's lifetime, so they are static
    // storage, not locals.
    static inline char argv0_[] = "serial_tests";
    static inline char* argv_[] = {argv0_, nullptr};
    static inline QCoreApplication* application_ = nullptr;
};

TEST_F(SerialPortAdapterTest, OpensCom1AndSendsAPollFrame) {
    PseudoTerminal terminal;
    SerialPortAdapter port([](const std::uint8_t*, std::size_t) {});
    // Default serial settings select COM1, which maps to dev/com1 under the program folder.
    port.open(controller::lineSettingsFrom(settings::SerialSettings{}), terminal.programFolder());
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(port.devicePath(), terminal.programFolder() / "dev" / "com1");

    controller::PollCycle cycle;
    // A fresh cycle's first frame is the force poll.
    const controller::FrameBytes poll = cycle.send_next_frame();
    EXPECT_TRUE(port.write(poll.data(), poll.size()));
    EXPECT_EQ(terminal.readFromHost(11),
              (Bytes{0xA5, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x5A}));
}

TEST_F(SerialPortAdapterTest, HandsReceivedBytesToTheCallbackAsDeliveries) {
    PseudoTerminal terminal;
    std::vector<controller::MeasurementFrame> frames;
    controller::ReceiveBuffer buffer(
        [&](const controller::MeasurementFrame& frame) { frames.push_back(frame); });
    std::size_t delivered = 0;
    SerialPortAdapter port([&](const std::uint8_t* bytes, std::size_t count) {
        delivered += count;
        buffer.deliver(bytes, count);
    });
    settings::SerialSettings section;
    // A non-default baud index shows that the pseudo-terminal accepts the line settings made from
    // it.
    section.baudIndex = 4;
    port.open(controller::lineSettingsFrom(section), terminal.programFolder());

    // A stray 0x01 comes before two frames: force 0x1F4 = 500 and speed 0xFFFFFF9C = -100. That is
    // 1 + 11 + 11 = 23 bytes.
    terminal.writeToHost({0x01, 0xA5, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0xF4, 0x5A,
                          0xA5, 0x00, 0x00, 0x00, 0x02, 0x04, 0xFF, 0xFF, 0xFF, 0x9C, 0x5A});
    runEventsUntil([&] { return frames.size() >= 2; });

    // Every byte reaches the callback, including the stray one that the buffer later drops.
    EXPECT_EQ(delivered, 23u);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].type, controller::FrameType::Force);
    EXPECT_EQ(frames[0].value, 500);
    EXPECT_EQ(frames[1].type, controller::FrameType::LoadingSpeed);
    EXPECT_EQ(frames[1].value, -100);
}

TEST_F(SerialPortAdapterTest, OpeningAgainClosesFirstAndKeepsWorking) {
    PseudoTerminal terminal;
    SerialPortAdapter port([](const std::uint8_t*, std::size_t) {});
    const controller::LineSettings settings = controller::lineSettingsFrom(settings::SerialSettings{});
    port.open(settings, terminal.programFolder());
    // The second open closes the first handle and opens again, and the port must still write.
    port.open(settings, terminal.programFolder());
    const Bytes poll{0xA5, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x5A};
    ASSERT_TRUE(port.write(poll.data(), poll.size()));
    EXPECT_EQ(terminal.readFromHost(11), poll);
    port.close();
    EXPECT_FALSE(port.isOpen());
}

TEST_F(SerialPortAdapterTest, OpeningAMissingPortRaisesAnErrorNamingIt) {
    PseudoTerminal terminal;
    // The link points to nothing, so the port name resolves but opening it fails.
    fs::create_symlink(terminal.programFolder() / "no-such-device",
                       terminal.programFolder() / "dev" / "com7");
    SerialPortAdapter port([](const std::uint8_t*, std::size_t) {});
    settings::SerialSettings section;
    // Port 6 is the zero-based index that names COM7 and dev/com7.
    section.port = 6;
    try {
        port.open(controller::lineSettingsFrom(section), terminal.programFolder());
        FAIL() << "opening a missing port succeeded";
    } catch (const SerialPortError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("COM7"), std::string::npos) << message;
        EXPECT_NE(message.find("dev/com7"), std::string::npos) << message;
    }
    // After a failed open the adapter reports itself closed.
    EXPECT_FALSE(port.isOpen());
}

// Opens COM1 of `folder` as the unprivileged user nobody when run as root (in a child process that drops
// its rights), else as this user, and returns the text of the error raised ("" when it opened).
std::string openErrorAsUnprivilegedUser(const fs::path& folder) {
    int pipeEnds[2];
    // The pipe carries the child's error text back to the parent.
    if (::pipe(pipeEnds) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Only root can drop to nobody. Others test as themselves.
        if (::geteuid() == 0) {
            const struct passwd* nobody = ::getpwnam("nobody");
            // Supplementary groups and the group are dropped before the user, because once setuid
            // succeeds the rights to change groups are gone.
            if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0
                || ::setuid(nobody->pw_uid) != 0) {
                ::_exit(3);
            }
        }
        std::string message;
        try {
            SerialPortAdapter port([](const std::uint8_t*, std::size_t) {});
            port.open(controller::lineSettingsFrom(settings::SerialSettings{}), folder);
        } catch (const SerialPermissionError& error) {
            message = std::string("permission: ") + error.what();
        } catch (const std::exception& error) {
            message = std::string("other: ") + error.what();
        }
        // The child ends with _exit so that the parent's copied test state and exit handlers do
        // not run twice. Exit codes 3 and 4 mark setup and pipe failures.
        const bool written =
            ::write(pipeEnds[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(pipeEnds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that crashed or failed to drop rights is reported as a failure instead of an empty
    // message, which would mean the port opened.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child failed with status " + std::to_string(status);
    }
    return message;
}

// A port that exists but that the user may not open: the message says so and names the group to join.
TEST_F(SerialPortAdapterTest, APortTheUserMayNotOpenNamesTheGroupToJoin) {
    struct Case {
        const char* label;
        mode_t mode;
        const char* deviceGroup; // nullptr: the group stays as it is
        const char* groupToJoin;
        bool needsRoot;
    };
    // The group to join is the device's group only when that group may write. Otherwise the
    // message falls back to dialout.
    const Case cases[] = {
        {"no rights for anyone but root", 0600, nullptr, "dialout", false},
        {"a group that may read and write", 0660, "uucp", "uucp", true},
        {"a group that may only read", 0640, "uucp", "dialout", true},
    };
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Changing a device's group needs root, so those cases are skipped for other users.
        if (c.needsRoot && !root) {
            continue; // only root can hand a device to another group
        }
        PseudoTerminal terminal;
        // nobody needs to enter the program folder to reach dev/com1, or the refusal would come
        // from the folder and not the device.
        fs::permissions(terminal.programFolder(), fs::perms(0755)); // nobody must reach dev/com1
        // The real pseudo-terminal device behind the link is changed, not the link.
        const fs::path device = fs::canonical(terminal.programFolder() / "dev" / "com1");
        // Without root the test's own user is refused by mode 0000 (the owner's rights are gone too).
        ASSERT_EQ(::chmod(device.c_str(), root ? c.mode : 0), 0);
        if (c.deviceGroup != nullptr) {
            const struct group* entry = ::getgrnam(c.deviceGroup);
            if (entry == nullptr) {
                // GTEST_SKIP ends the whole test, so the remaining cases are not run either.
                GTEST_SKIP() << "no group " << c.deviceGroup << " on this machine";
            }
            // The device is given to root as owner and the named group as group, so nobody gets
            // only what the group part of the mode allows.
            ASSERT_EQ(::chown(device.c_str(), 0, entry->gr_gid), 0);
        }
        const std::string message = openErrorAsUnprivilegedUser(terminal.programFolder());
        // rfind from position 0 is a prefix test. It proves the error was a SerialPermissionError,
        // not some other exception.
        EXPECT_EQ(message.rfind("permission: ", 0), 0u) << message;
        // The message must carry the permission wording, the port name, and the full device path
        // that was tried.
        EXPECT_NE(message.find("没有权限"), std::string::npos) << message;
        EXPECT_NE(message.find("COM1"), std::string::npos) << message;
        EXPECT_NE(message.find((terminal.programFolder() / "dev" / "com1").string()), std::string::npos)
            << message;
        // The message must also name the group the user should join, matching the case's
        // expectation.
        EXPECT_NE(message.find(std::string("加入组 ") + c.groupToJoin), std::string::npos) << message;
    }
}

} // namespace
} // namespace vamo::serial
