#pragma once

// Helpers to run the real loadsim binary and talk to it over its line like a host does.

#include "tests/support/temp_folder.h"
#include "tests/tools/tool_process.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vamo::loadsim::test {

// The loadsim binary running with the given arguments; standard output on a pipe, standard
// error into a file. Killed on destruction if still running.
class LoadsimProcess : public tools::test::ToolProcess {
public:
    LoadsimProcess(const std::vector<std::string>& arguments, const std::filesystem::path& stderrFile);
};

struct FinishedRun {
    int exitStatus = -1;
    std::string standardOutput;
    std::string standardError;
};

// Runs loadsim to its end (for --help and bad command lines).
FinishedRun runLoadsim(const std::vector<std::string>& arguments, const vamo::testing::TempFolder& dir);

// One decoded measurement frame.
struct Measurement {
    std::uint8_t type = 0;
    std::int32_t hundredths = 0;
};

// The host's end of the line: opens the link with plain termios in raw mode, writes polls,
// and cuts measurement frames out of what comes back (dropping bytes until A5 00 .. 5A
// lines up, as the host does).
class HostLine {
public:
    explicit HostLine(const std::filesystem::path& path);
    HostLine(const HostLine&) = delete;
    HostLine& operator=(const HostLine&) = delete;
    ~HostLine();

    void sendPoll(std::uint8_t type);
    // The next measurement frame, or none when nothing complete arrives within the timeout.
    std::optional<Measurement> nextMeasurement(std::chrono::milliseconds timeout);

    std::size_t bytesReceived() const { return bytesReceived_; }
    std::size_t bytesDropped() const { return bytesDropped_; }

private:
    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::size_t bytesReceived_ = 0;
    std::size_t bytesDropped_ = 0;
};

} // namespace vamo::loadsim::test
