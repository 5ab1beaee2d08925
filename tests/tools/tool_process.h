#pragma once

// One of our tools (loadsim, uplink) run as a child process by its tests.

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vamo::tools::test {

// A failed system call: `what` with the text of errno.
std::runtime_error systemFailure(const std::string& what);
// What is left of the time until `deadline`, in whole milliseconds for poll() (0 when it has passed).
int remainingMs(std::chrono::steady_clock::time_point deadline);

// The program running with the given arguments; standard output on a pipe, standard error into a
// file. Killed on destruction if still running.
class ToolProcess {
public:
    ToolProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& stderrFile);
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;
    ~ToolProcess();

    // The next line of standard output without its newline; none on timeout or end of output.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Everything standard output still gives until it closes (call after the process ended).
    std::string readRest();

    void sendSignal(int signal);
    // Exit status, or 128 + signal number when killed by a signal; none on timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    std::string pending_;
};

} // namespace vamo::tools::test
