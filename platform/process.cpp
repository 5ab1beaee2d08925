/*
 * Starts outside programs on POSIX and judges whether a program path may be run. startDetached
 * forks twice, so the program runs in a new session that nobody waits for. A failed execve sends
 * its errno back through a close-on-exec pipe, and codeForErrno maps it to a start_result code.
 * untrustedProgramReason checks the owner and write bits of every component of the resolved path.
 */
#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vamo::platform {

namespace {

int codeForErrno(int error, const std::filesystem::path& program) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: {
        std::error_code ignored;
        // A missing file in an existing folder is fileNotFound; when the folder itself is missing
        // or not a folder, the result is pathNotFound.
        return std::filesystem::is_directory(program.parent_path(), ignored) ? start_result::fileNotFound
                                                                             : start_result::pathNotFound;
    }
    case EACCES:
    case EPERM:
        return start_result::accessDenied;
    case ENOEXEC:
    case EISDIR:
        return start_result::badExecutable;
    case ENOMEM:
        return start_result::outOfMemory;
    default:
        return start_result::resourcesExhausted;
    }
}

// Writes all of `size` bytes, retrying on interruption.
void writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write or any error other than EINTR ends the loop; the caller exits with 127
        // either way.
        if (written <= 0) {
            return;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

// This process's environment with `changes` set, as "name=value" texts.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool replaced = std::any_of(changes.begin(), changes.end(), [&text](const auto& change) {
            // Matching "name=" rather than the bare name keeps an entry PATHX from matching a
            // change to PATH. A matched entry is dropped here, and its new value is appended
            // below.
            return text.starts_with(change.first + "=");
        });
        if (!replaced) {
            entries.emplace_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::string octalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

} // namespace

std::optional<std::string> untrustedProgramReason(const std::filesystem::path& program) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(program, error);
    if (error) {
        return std::nullopt;
    }
    const uid_t self = ::geteuid();
    std::filesystem::path step;
    for (const auto& part : real) {
        step /= part;
        struct stat status {};
        // Every component from the root down is checked, not just the file. Because step follows
        // the canonical path, lstat looks at the folders themselves.
        if (::lstat(step.c_str(), &status) != 0) {
            return step.string() + ": " + std::strerror(errno);
        }
        if (status.st_uid != 0 && status.st_uid != self) {
            return step.string() + " 属于其他账户 (uid " + std::to_string(status.st_uid) + ")";
        }
        const bool othersWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        // Group or others may write only to a root-owned directory with the sticky bit: root's
        // 1777 passes, 0777 fails.
        const bool rootSticky =
            S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0 && status.st_uid == 0;
        if (othersWrite && !rootSticky) {
            return step.string() + " 可被其他账户修改 (" + octalMode(status.st_mode) + ")";
        }
    }
    return std::nullopt;
}

int startDetached(const std::filesystem::path& program,
                  const std::vector<std::pair<std::string, std::string>>& environment) {
    std::error_code ignored;
    if (!std::filesystem::exists(program, ignored)) {
        return codeForErrno(ENOENT, program);
    }
    // The grandchild reports a failed exec through this pipe; a pipe closed by a successful exec reads empty.
    int report[2];
    // With O_CLOEXEC, a successful execve closes the write end in the program, so the parent's
    // read then sees end of file and gets no bytes.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return start_result::resourcesExhausted;
    }
    const std::string path = program.string();
    const std::string folder = program.parent_path().string();
    // Made before the fork: the child only calls what is safe between fork and exec.
    std::vector<std::string> entries = environmentWith(environment);
    std::vector<char*> environmentPointers;
    for (auto& entry : entries) {
        environmentPointers.push_back(entry.data());
    }
    environmentPointers.push_back(nullptr);
    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return codeForErrno(errno, program);
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        // The intermediate child exits at once, so the grandchild is not this process's child.
        // Exit status 1 reports that the second fork failed.
        pid_t grandchild = ::fork();
        if (grandchild != 0) {
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        if (::chdir(folder.c_str()) != 0) {
            // Stay in the inherited folder; the program may not need its own.
        }
        char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execve(path.c_str(), argv, environmentPointers.data());
        int error = errno;
        writeAll(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // A complete errno from the pipe means execve failed and takes priority; otherwise a nonzero
    // exit of the intermediate child means the second fork failed.
    if (got == static_cast<ssize_t>(sizeof error)) {
        return codeForErrno(error, program);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        return start_result::resourcesExhausted;
    }
    return start_result::started;
}

} // namespace vamo::platform
