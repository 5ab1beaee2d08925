#pragma once

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <utility>

namespace vamo::testing {

// What a shell command wrote to its standard output, and its exit code (128 when it did not exit).
struct CommandOutput {
    int status = 0;
    std::string text;
};

// Runs `command` through the shell and reads all it writes. Throws when it cannot be started.
inline CommandOutput runCommand(const std::string& command) {
    CommandOutput result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    std::array<char, 4096> buffer{};
    while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        result.text.append(buffer.data(), read);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return result;
}

// The standard output and error of `command`; throws with them when it fails.
inline std::string checkedOutput(const std::string& command) {
    CommandOutput result = runCommand(command + " 2>&1");
    if (result.status != 0) {
        throw std::runtime_error(command + " failed: " + result.text);
    }
    return std::move(result.text);
}

} // namespace vamo::testing
