#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vamo::platform {

// What tells one state of a file from another without reading it: its size, the times of its last
// content change and last status change (nanoseconds since the epoch), and the file's identity on its
// device. A file rewritten in place changes its times; a file replaced by another changes its identity.
struct FileIdentity {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Whether what was read of a file from `readStartNs` on (file clock) is sure to show in its identity when
// the file changes later: its last change lies more than `settleNs` before the read began. A change within
// the time stamps' resolution of a read could leave them as they are.
bool identitySettled(const FileIdentity& identity, std::int64_t readStartNs, std::int64_t settleNs);

// The settle time of the readers that trust a file's identity (the record browser's index, the lab
// mirror): the coarsest time stamps of the file systems a station uses are two seconds apart.
inline constexpr std::int64_t defaultSettleNs = 2'000'000'000;

// The identity of the regular file at `path` (a symbolic link is followed); none when there is no such
// file or it is not a regular file.
std::optional<FileIdentity> regularFileIdentity(const std::filesystem::path& path);

// An open folder: the names of its entries and the identities of the files in it, found relative to the
// open folder (cheaper than from a full path when many files of one folder are looked at).
class OpenFolder {
public:
    // Opens `path`; none when it does not exist. Throws FileError when it cannot be opened.
    static std::optional<OpenFolder> open(const std::filesystem::path& path);
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&&) = delete;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The names of the entries ("." and ".." left out) in the order the file system gives them. Throws
    // FileError when the folder cannot be read.
    std::vector<std::string> entryNames();
    // The identity of the regular file `name` in the folder (a symbolic link is followed); none when there
    // is no such file or it is not a regular file.
    std::optional<FileIdentity> regularFileIdentity(const std::string& name) const;

private:
    OpenFolder(void* handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
    void* handle_; // DIR*
    std::filesystem::path path_;
};

// The present time on the clock the file system stamps files with, in nanoseconds since the epoch.
std::int64_t fileClockNowNs();

} // namespace vamo::platform
