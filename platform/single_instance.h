#pragma once

#include <filesystem>
#include <memory>

namespace vamo::platform {

// The single-instance marker of a station: an exclusive lock on a file in the station's own folder, so
// that one station runs on a folder at a time, whichever account starts it. The lock dies with its
// process, so a killed instance never blocks a later start.
class SingleInstanceLock {
public:
    // Takes the marker `file` (made when missing, readable by the group; never through a link); returns
    // null when another running process holds it. Throws std::runtime_error naming the file when it
    // cannot be opened or locked.
    [[nodiscard]] static std::unique_ptr<SingleInstanceLock> acquire(const std::filesystem::path& file);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Gives the marker up before the object ends (the shutdown sequence does this explicitly).
    void release();

private:
    explicit SingleInstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

// The marker file of a running station in its station folder.
inline std::filesystem::path stationMarkerFile(const std::filesystem::path& stationFolder) {
    return stationFolder / ".vamodesk.lock";
}

} // namespace vamo::platform
