/*
 * Identifies regular files by size, modification and change times in nanoseconds, device, and
 * inode. The values come from stat by path or from fstatat relative to an open folder. OpenFolder
 * owns a DIR handle, lists entry names without "." and "..", and closes the handle on destruction;
 * a missing folder yields no value, while other errors throw FileError. identitySettled compares
 * the file times with a read start from fileClockNowNs, which uses the realtime clock that file
 * times also use.
 */
#include "platform/file_identity.h"

#include "platform/platform_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace vamo::platform {
namespace {

std::int64_t nanoseconds(const timespec& time) {
    // E.g. 2 s and 500 ns give 2'000'000'500; the multiplication is done in 64 bits.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::optional<FileIdentity> identityOf(const struct stat& status) {
    // Directories, devices and other non-regular files give no identity, the same as a missing
    // file.
    if (!S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{.size = static_cast<std::uint64_t>(status.st_size),
                        .modifiedNs = nanoseconds(status.st_mtim),
                        .changedNs = nanoseconds(status.st_ctim),
                        .device = static_cast<std::uint64_t>(status.st_dev),
                        .inode = static_cast<std::uint64_t>(status.st_ino)};
}

[[noreturn]] void throwFolderError(const std::string& what, const std::filesystem::path& path, int error) {
    throw FileError(what + " " + path.string() + ": " + std::strerror(error));
}

} // namespace

std::optional<FileIdentity> regularFileIdentity(const std::filesystem::path& path) {
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file gives that file's identity; any
    // stat failure gives no value.
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return identityOf(status);
}

std::optional<OpenFolder> OpenFolder::open(const std::filesystem::path& path) {
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
        // Only a missing folder counts as no folder; permission and other failures throw with
        // strerror's text.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throwFolderError("cannot open folder", path, errno);
    }
    return OpenFolder(folder, path);
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
    other.handle_ = nullptr;
}

OpenFolder::~OpenFolder() {
    if (handle_ != nullptr) {
        ::closedir(static_cast<DIR*>(handle_));
    }
}

std::vector<std::string> OpenFolder::entryNames() {
    auto* folder = static_cast<DIR*>(handle_);
    ::rewinddir(folder);
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on error, so errno is cleared first and only a
        // set errno marks an error.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            if (errno != 0) {
                throwFolderError("cannot read folder", path_, errno);
            }
            return names;
        }
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
}

std::optional<FileIdentity> OpenFolder::regularFileIdentity(const std::string& name) const {
    struct stat status {};
    // Flag 0 follows symbolic links as the path version does, and `name` is resolved inside the
    // open folder rather than through a joined path.
    if (::fstatat(::dirfd(static_cast<DIR*>(handle_)), name.c_str(), &status, 0) != 0) {
        return std::nullopt;
    }
    return identityOf(status);
}

std::int64_t fileClockNowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

bool identitySettled(const FileIdentity& identity, std::int64_t readStartNs, std::int64_t settleNs) {
    // The later of mtime and ctime must lie strictly more than settleNs before the read start,
    // e.g. with a read start of 10 s and a settle time of 2 s, a change at 7.9 s is settled and
    // one at exactly 8 s is not.
    const std::int64_t lastChange = std::max(identity.modifiedNs, identity.changedNs);
    return lastChange < readStartNs - settleNs;
}

} // namespace vamo::platform
