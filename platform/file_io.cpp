#include "platform/file_io.h"

#include "platform/platform_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vamo::platform {
namespace {

[[noreturn]] void throwFileError(const std::string& what, const std::filesystem::path& path, int error) {
    throw FileError(what + " " + path.string() + ": " + std::strerror(error));
}

// Owns a file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Closes now and reports the result: a failing close can mean lost data.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwFileError("cannot write", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Copies the rest of `from` into `to`; errors name `target`.
void copyContent(int from, int to, const std::filesystem::path& target) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwFileError("cannot read the source of", target, errno);
        }
        if (count == 0) {
            return;
        }
        writeAll(to, std::string_view(buffer, static_cast<std::size_t>(count)), target);
    }
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

std::string accountName(uid_t uid) {
    std::string buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return "uid " + std::to_string(uid);
}

// The folder of a file, opened once, so that every step on the file happens in that one folder even if
// its path is changed meanwhile; the file is addressed by its name in it.
class FileInFolder {
public:
    explicit FileInFolder(const std::filesystem::path& path)
        : path_(path),
          folder_(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          name_(path.filename().string()) {
        if (!folder_.valid()) {
            throwFileError("cannot open the folder of", path_, errno);
        }
        if (name_.empty() || name_ == "." || name_ == "..") {
            throw FileError("not a file name: " + path_.string());
        }
        struct stat status {};
        if (::fstat(folder_.get(), &status) != 0) {
            throwFileError("cannot read the folder of", path_, errno);
        }
        sticky_ = (status.st_mode & S_ISVTX) != 0;
    }

    const std::filesystem::path& path() const { return path_; }
    int folder() const { return folder_.get(); }
    const std::string& name() const { return name_; }
    // The folder has the sticky bit: only a file's owner may replace or remove it.
    bool sticky() const { return sticky_; }

    // What is at the name now, a link not followed; none when nothing is.
    std::optional<struct stat> entry() const {
        struct stat status {};
        if (::fstatat(folder_.get(), name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            return status;
        }
        if (errno != ENOENT) {
            throwFileError("cannot read", path_, errno);
        }
        return std::nullopt;
    }

    // The entry, refused when it is a symbolic link.
    std::optional<struct stat> entryNoLink() const {
        auto status = entry();
        if (status && S_ISLNK(status->st_mode)) {
            throw FileError(path_.string() + " is a symbolic link: the station does not write through links");
        }
        return status;
    }

    // Whether a refused replacement is the folder keeping the file for its owner.
    bool keptForAnother(int error, const std::optional<struct stat>& status) const {
        return sticky_ && (error == EPERM || error == EACCES) && status && status->st_uid != ::geteuid();
    }
    [[noreturn]] void throwKeptForAnother(const struct stat& status) const {
        throw FileOfAnotherAccountError("cannot replace " + path_.string() + ": it belongs to the account "
                                        + accountName(status.st_uid)
                                        + ", and only that account may change it here");
    }

    // Makes the rename of a file in the folder durable.
    void sync() const {
        if (::fsync(folder_.get()) != 0 && errno != EINVAL) {
            throwFileError("cannot sync the folder of", path_, errno);
        }
    }

private:
    std::filesystem::path path_;
    FileDescriptor folder_;
    std::string name_;
    bool sticky_ = false;
};

// A new file beside the target under a name no one had, created with 0666 minus the umask and never
// through a link; removed again unless it was renamed into place.
class NewTemporaryFile {
public:
    explicit NewTemporaryFile(const FileInFolder& target) : folder_(target.folder()), file_(-1) {
        std::random_device random;
        constexpr int attempts = 100;
        for (int attempt = 0; attempt < attempts && !file_.valid(); ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
            name_ = "." + target.name() + "." + suffix;
            file_ = FileDescriptor(
                ::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (!file_.valid() && errno != EEXIST) {
                name_.clear();
                throwFileError("cannot create a temporary file for", target.path(), errno);
            }
        }
        if (!file_.valid()) {
            name_.clear();
            throwFileError("cannot create a temporary file for", target.path(), EEXIST);
        }
    }
    ~NewTemporaryFile() {
        if (!name_.empty()) {
            ::unlinkat(folder_, name_.c_str(), 0);
        }
    }
    NewTemporaryFile(const NewTemporaryFile&) = delete;
    NewTemporaryFile& operator=(const NewTemporaryFile&) = delete;

    int fd() const { return file_.get(); }
    const std::string& name() const { return name_; }
    // The mode it was created with: 0666 minus the umask.
    mode_t createdMode(const std::filesystem::path& target) const {
        struct stat status {};
        if (::fstat(file_.get(), &status) != 0) {
            throwFileError("cannot read the permissions of", target, errno);
        }
        return status.st_mode & 0666;
    }
    // Syncs the content to disk and closes the file.
    void finish(const std::filesystem::path& target) {
        if (::fsync(file_.get()) != 0 || file_.close() != 0) {
            throwFileError("cannot write", target, errno);
        }
    }
    void release() { name_.clear(); }

private:
    int folder_;
    FileDescriptor file_;
    std::string name_;
};

FileDescriptor openSource(const std::filesystem::path& source, const std::filesystem::path& target) {
    FileDescriptor file(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        throw FileError("cannot copy " + source.string() + " to " + target.string() + ": "
                        + std::strerror(errno));
    }
    return file;
}

void setMode(const NewTemporaryFile& temporary, mode_t mode, const std::filesystem::path& target) {
    if (::fchmod(temporary.fd(), mode) != 0) {
        throwFileError("cannot set the permissions of", target, errno);
    }
}

} // namespace

std::optional<std::string> readFileIfExists(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throwFileError("cannot open", path, errno);
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwFileError("cannot read", path, errno);
        }
        if (count == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, FileWriters writers) {
    const FileInFolder target(path);
    const auto existing = target.entryNoLink();
    NewTemporaryFile temporary(target);

    mode_t mode =
        existing && S_ISREG(existing->st_mode) ? existing->st_mode & 0666 : temporary.createdMode(path);
    if (target.sticky()) {
        mode &= ~static_cast<mode_t>(S_IWGRP | S_IRWXO);
    }
    if (writers == FileWriters::OwnerOnly) {
        mode &= S_IRUSR | S_IWUSR;
    }
    // The errors name the file being replaced: the temporary name means nothing to the user.
    writeAll(temporary.fd(), bytes, path);
    setMode(temporary, mode, path);
    temporary.finish(path);
    if (::renameat(target.folder(), temporary.name().c_str(), target.folder(), target.name().c_str()) != 0) {
        const int error = errno;
        if (target.keptForAnother(error, existing)) {
            target.throwKeptForAnother(*existing);
        }
        throwFileError("cannot replace", path, error);
    }
    temporary.release();
    target.sync();
}

bool copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    const FileInFolder place(target);
    if (place.entry()) {
        return false;
    }
    FileDescriptor from = openSource(source, target);
    NewTemporaryFile temporary(place);
    copyContent(from.get(), temporary.fd(), target);
    temporary.finish(target);
    // Named only while the name is free: a file or link put there meanwhile stays as it is.
    if (::renameat2(place.folder(), temporary.name().c_str(), place.folder(), place.name().c_str(),
                    RENAME_NOREPLACE)
        != 0) {
        const int error = errno;
        if (error == EEXIST) {
            return false;
        }
        if (error != EINVAL && error != ENOSYS) {
            throwFileError("cannot make", target, error);
        }
        // A file system without that kind of rename: a second name for the file, never replacing one.
        if (::linkat(place.folder(), temporary.name().c_str(), place.folder(), place.name().c_str(), 0)
            != 0) {
            if (errno == EEXIST) {
                return false;
            }
            throwFileError("cannot make", target, errno);
        }
        // The temporary name goes with the object.
    } else {
        temporary.release();
    }
    place.sync();
    return true;
}

void replaceWithCopy(const std::filesystem::path& source, const std::filesystem::path& target) {
    const FileInFolder place(target);
    const auto existing = place.entryNoLink();
    FileDescriptor from = openSource(source, target);
    NewTemporaryFile temporary(place);
    copyContent(from.get(), temporary.fd(), target);
    temporary.finish(target);
    if (::renameat(place.folder(), temporary.name().c_str(), place.folder(), place.name().c_str()) == 0) {
        temporary.release();
        place.sync();
        return;
    }
    const int error = errno;
    if (!place.keptForAnother(error, existing)) {
        throwFileError("cannot replace", target, error);
    }
    // Another account's file in a folder that keeps it for that account: written in place if the group may.
    FileDescriptor file(
        ::openat(place.folder(), place.name().c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) {
        place.throwKeptForAnother(*existing);
    }
    if (::lseek(from.get(), 0, SEEK_SET) != 0) {
        throwFileError("cannot read the source of", target, errno);
    }
    copyContent(from.get(), file.get(), target);
    if (::fsync(file.get()) != 0 || file.close() != 0) {
        throwFileError("cannot write", target, errno);
    }
}

void replaceWithFinishedFile(const std::filesystem::path& finished, const std::filesystem::path& target) {
    FileDescriptor file(::open(finished.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        throwFileError("cannot open the finished file for", target, errno);
    }
    // A late write error of the file system (a full disk among them) shows here at the latest.
    if (::fsync(file.get()) != 0) {
        throwFileError("cannot write", target, errno);
    }
    if (file.close() != 0) {
        throwFileError("cannot write", target, errno);
    }
    if (::rename(finished.c_str(), target.c_str()) != 0) {
        throwFileError("cannot replace", target, errno);
    }
    const FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        throwFileError("cannot open the folder of", target, errno);
    }
    if (::fsync(folder.get()) != 0 && errno != EINVAL) {
        throwFileError("cannot sync the folder of", target, errno);
    }
}

std::vector<std::filesystem::path> keepForOwner(const std::vector<std::filesystem::path>& files) {
    std::vector<std::filesystem::path> changed;
    for (const auto& path : files) {
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IRWXO)) == 0) {
            continue;
        }
        if (::fchmod(file.get(), status.st_mode & 07777 & ~static_cast<mode_t>(S_IWGRP | S_IRWXO)) == 0) {
            changed.push_back(path);
        }
    }
    return changed;
}

} // namespace vamo::platform
