/*
 * Starts a program as a child process with posix_spawn, with its standard output on a pipe that
 * this process reads and its standard error written to a file. A test can then read that output
 * line by line under a deadline, signal the child and wait for its exit status. readLine keeps
 * bytes read past a newline in pending_, and readRest hands those back before the rest of the
 * pipe. waitForExit sets pid_ to -1 once it has reaped the child, and only a positive pid_ makes
 * the destructor kill and reap it.
 */
#include "tests/tools/tool_process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Passed to posix_spawn so the child gets this process's environment.
extern char** environ;

namespace vamo::tools::test {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

// Reads errno at the moment it is called, so it must come right after the failing call; the
// constructor copies posix_spawn's returned error into errno first for this reason.
std::runtime_error systemFailure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// duration_cast truncates, so a deadline 3.7 ms away gives 3. A passed deadline gives 0, which
// makes poll return at once; a negative value would make it wait without limit.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

ToolProcess::ToolProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& stderrFile) {
    int stdoutPipe[2];
    if (::pipe(stdoutPipe) != 0) {
        throw systemFailure("cannot create a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order: the write end becomes descriptor 1 before both
    // original pipe descriptors are closed, so the child keeps no extra copy of either end.
    posix_spawn_file_actions_adddup2(&actions, stdoutPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, stdoutPipe[0]);
    posix_spawn_file_actions_addclose(&actions, stdoutPipe[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> argumentTexts{program.string()};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argumentTexts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    // posix_spawn reports failure by its return value, not errno. The argv pointers point into
    // argumentTexts, which lives past this call.
    const int error = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    // After the spawn, the parent closes its copy of the write end whether or not the spawn
    // succeeded; while that copy stayed open, the read end would never reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(stdoutPipe[1]);
    stdoutFd_ = stdoutPipe[0];
    if (error != 0) {
        ::close(stdoutFd_);
        errno = error;
        throw systemFailure("cannot start " + program.string());
    }
}

ToolProcess::~ToolProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(stdoutFd_);
}

// A whole line already in pending_ is returned before any read; otherwise each round polls for the
// time left and appends up to 256 bytes. Example: pending_ "a\nb" returns "a" and keeps "b". If
// output ends without another newline, only readRest returns that "b".
std::optional<std::string> ToolProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        if (const auto newline = pending_.find('\n'); newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        pollfd watched{stdoutFd_, POLLIN, 0};
        if (::poll(&watched, 1, remainingMs(deadline)) <= 0) {
            return std::nullopt;
        }
        char bytes[256];
        const ssize_t count = ::read(stdoutFd_, bytes, sizeof bytes);
        if (count <= 0) {
            return std::nullopt;
        }
        pending_.append(bytes, static_cast<std::size_t>(count));
    }
}

std::string ToolProcess::readRest() {
    std::string rest = std::exchange(pending_, {});
    char bytes[256];
    ssize_t count = 0;
    while ((count = ::read(stdoutFd_, bytes, sizeof bytes)) > 0) {
        rest.append(bytes, static_cast<std::size_t>(count));
    }
    return rest;
}

void ToolProcess::sendSignal(int signal) {
    ::kill(pid_, signal);
}

// Checks every 10 ms with WNOHANG, and at least once even with a zero timeout. A child killed by
// SIGTERM (15) gives 128 + 15 = 143.
std::optional<int> ToolProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace vamo::tools::test
