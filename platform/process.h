#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vamo::platform {

// Result codes of starting an outside program, in the numbering the station's messages use:
// above 32 is success; 2 file not found, 3 folder not found, 5 access denied, 8 out of memory,
// 11 not an executable program, 0 out of system resources.
namespace start_result {
constexpr int resourcesExhausted = 0;
constexpr int fileNotFound = 2;
constexpr int pathNotFound = 3;
constexpr int accessDenied = 5;
constexpr int outOfMemory = 8;
constexpr int badExecutable = 11;
constexpr int started = 42;
} // namespace start_result

// Starts `program` detached (its own session, not waited for), without arguments, with the program's
// folder as working folder and `environment` (name, value) set on top of this process's environment.
// Returns a code of start_result.
[[nodiscard]] int startDetached(const std::filesystem::path& program,
                                const std::vector<std::pair<std::string, std::string>>& environment = {});

// Why this account must not run the program at `program` (links resolved): the file or a folder above it
// belongs to an account other than root and the running one, or the group or others may write it, so
// someone else could have put or changed it. A folder with the sticky bit that root owns (such as /tmp)
// may be writable by others: nobody can replace there what is not theirs. The reason names the file or
// folder; none when the program may run or there is no such file (starting it then reports that).
std::optional<std::string> untrustedProgramReason(const std::filesystem::path& program);

} // namespace vamo::platform
