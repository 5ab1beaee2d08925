#pragma once

// A file system that can be filled to the last byte, for the tests of what the station does on a full
// disk.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace vamo::testing {

// A small tmpfs mounted over a folder, with a filler file that takes every free block until it is freed.
// Mounting needs root (CI runs the tests as root) or a user namespace of one's own (`unshare -rm ctest`).
// The mount is made in a mount namespace private to the test process, so it is never seen outside it and
// goes with the process whatever happens; it is also undone at the end. Without the right to mount,
// mounted() is false and whyNotMounted() tells why: the test skips with that message.
//
//     FullFileSystem disk(station / "output");
//     if (!disk.mounted()) GTEST_SKIP() << disk.whyNotMounted();
class FullFileSystem {
public:
    static constexpr std::size_t defaultKib = 512;

    // Mounts a tmpfs of `kib` KiB over `folder` (made when missing; what it held is hidden meanwhile).
    explicit FullFileSystem(std::filesystem::path folder, std::size_t kib = defaultKib)
        : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        if (!privateMountNamespace()) {
            return;
        }
        const std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            why_ = cannotMount(std::strerror(errno));
            return;
        }
        mounted_ = true;
    }
    ~FullFileSystem() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNotMounted() const { return why_; }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

    // Takes every free block with the filler file; writes that need a block fail from now on.
    void fill() const {
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            throw std::runtime_error("cannot make the filler " + filler().string() + ": "
                                     + std::strerror(errno));
        }
        const std::vector<char> block(64 * 1024, 'f');
        for (;;) {
            const ssize_t written = ::write(fd, block.data(), block.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                break;
            }
        }
        ::close(fd);
        if (freeBytes() != 0) {
            throw std::runtime_error("the filler left " + std::to_string(freeBytes()) + " bytes free");
        }
    }
    // Removes the filler: the space is free again.
    void free() const { std::filesystem::remove(filler()); }

    std::uintmax_t freeBytes() const {
        struct statvfs status {};
        ::statvfs(folder_.c_str(), &status);
        return static_cast<std::uintmax_t>(status.f_bavail) * status.f_frsize;
    }

    // The names in the folder besides the filler, sorted: what the code under test left there.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            if (entry.path() != filler()) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path filler() const { return folder_ / "filler.bin"; }

    std::string cannotMount(const std::string& reason) const {
        return "cannot mount a tmpfs at " + folder_.string() + " (" + reason
               + "): the full-disk tests need root or their own namespaces (unshare -rm ctest ...)";
    }

    // Mounts made from now on stay inside this process.
    bool privateMountNamespace() {
        static const std::string failure = [] {
            if (::unshare(CLONE_NEWNS) != 0) {
                return std::string("no mount namespace of its own: ") + std::strerror(errno);
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                return std::string("cannot make the mounts private: ") + std::strerror(errno);
            }
            return std::string();
        }();
        if (!failure.empty()) {
            why_ = cannotMount(failure);
        }
        return failure.empty();
    }

    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace vamo::testing
