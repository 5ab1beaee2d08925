/*
 * Starts the loadsim binary as a child process for the tests and plays the host's side of its
 * serial line. runLoadsim waits for a run to end by itself, then gathers the exit status, the rest
 * of standard output from the pipe, and standard error from the file it was redirected to.
 * HostLine opens the line raw and nonblocking and writes fixed 11-byte poll frames. It keeps what
 * comes back in a buffer, from which nextMeasurement cuts frames; the byte counters let tests
 * compare what arrived with what was skipped.
 */
#include "tests/tools/loadsim/binary_harness.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vamo::loadsim::test {

namespace {

using Clock = std::chrono::steady_clock;

// Reads in binary mode, so the text comes back byte for byte with no newline translation.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// Only the binary's path is added here; starting, piping and killing the process are left to
// ToolProcess.
LoadsimProcess::LoadsimProcess(const std::vector<std::string>& arguments,
                               const std::filesystem::path& stderrFile)
    : ToolProcess(LOADSIM_PATH, arguments, stderrFile) {
}

// Meant for runs that end quickly, such as --help and bad command lines. An empty status means the
// 10 s ran out, which is reported as a test error.
FinishedRun runLoadsim(const std::vector<std::string>& arguments, const vamo::testing::TempFolder& dir) {
    const auto stderrFile = dir.path() / "run-stderr";
    LoadsimProcess process(arguments, stderrFile);
    FinishedRun run;
    const auto status = process.waitForExit(std::chrono::seconds(10));
    if (!status) {
        throw std::runtime_error("loadsim did not end by itself");
    }
    run.exitStatus = *status;
    // The process has already exited here, so this collects everything it wrote to standard
    // output.
    run.standardOutput = process.readRest();
    run.standardError = readFile(stderrFile);
    return run;
}

// O_NOCTTY stops the terminal from becoming the test's controlling terminal. O_NONBLOCK makes read
// return EAGAIN instead of waiting, and nextMeasurement waits with poll instead.
HostLine::HostLine(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    if (fd_ < 0) {
        throw tools::test::systemFailure("cannot open " + path.string());
    }
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0) {
        throw tools::test::systemFailure("cannot read the settings of " + path.string());
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0) {
        throw tools::test::systemFailure("cannot make " + path.string() + " raw");
    }
}

HostLine::~HostLine() {
    ::close(fd_);
}

void HostLine::sendPoll(std::uint8_t type) {
    // Uses the same markers at bytes 0, 1 and 10 that nextMeasurement checks, with the requested
    // type at index 4.
    const std::uint8_t poll[] = {0xA5, 0x00, 0x00, 0x00, type, 0x04, 0x00, 0x00, 0x00, 0x00, 0x5A};
    if (::write(fd_, poll, sizeof poll) != static_cast<ssize_t>(sizeof poll)) {
        throw tools::test::systemFailure("cannot write a poll");
    }
}

std::optional<Measurement> HostLine::nextMeasurement(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        while (buffer_.size() >= 11) {
            // Resyncs one byte at a time. For example, two garbage bytes before a frame cost two
            // erases and add 2 to bytesDropped_, and then the frame lines up.
            if (buffer_[0] != 0xA5 || buffer_[1] != 0x00 || buffer_[10] != 0x5A) {
                buffer_.erase(buffer_.begin());
                ++bytesDropped_;
                continue;
            }
            Measurement measurement;
            measurement.type = buffer_[4];
            // Bytes 6 to 9 are read big-endian. For example, 00 00 07 D0 gives 2000, and the cast
            // makes values above 0x7FFFFFFF negative.
            const std::uint32_t bits = (std::uint32_t{buffer_[6]} << 24) | (std::uint32_t{buffer_[7]} << 16)
                                       | (std::uint32_t{buffer_[8]} << 8) | std::uint32_t{buffer_[9]};
            measurement.hundredths = static_cast<std::int32_t>(bits);
            buffer_.erase(buffer_.begin(), buffer_.begin() + 11);
            return measurement;
        }
        // Waits only for the time left before the deadline. A timeout (0) and an error (negative)
        // both end the call, and any partial frame stays buffered for the next call.
        pollfd watched{fd_, POLLIN, 0};
        if (::poll(&watched, 1, tools::test::remainingMs(deadline)) <= 0) {
            return std::nullopt;
        }
        std::uint8_t bytes[64];
        const ssize_t count = ::read(fd_, bytes, sizeof bytes);
        // A count of 0 means end of file. EAGAIN and EINTR go back round the loop to poll again.
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
            return std::nullopt;
        }
        if (count > 0) {
            buffer_.insert(buffer_.end(), bytes, bytes + count);
            bytesReceived_ += static_cast<std::size_t>(count);
        }
    }
}

} // namespace vamo::loadsim::test
