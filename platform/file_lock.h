#pragma once

#include <filesystem>

namespace vamo::platform {

// An exclusive advisory lock on a lock file, held from construction until the object ends (or its
// process dies). Programs that share a file take the same lock around each read-modify-write of it; a
// program that does not take it is not stopped.
class FileLock {
public:
    // Creates the lock file when it is missing and waits until the lock is free. Throws FileError when
    // the file cannot be opened or locked (for example when its folder does not exist).
    explicit FileLock(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

} // namespace vamo::platform
