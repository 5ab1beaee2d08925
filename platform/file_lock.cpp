#include "platform/file_lock.h"

#include "platform/platform_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vamo::platform {

FileLock::FileLock(const std::filesystem::path& lockFile) {
    // Read-only is enough for flock, and opens a lock file that another user's program created.
    fd_ = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw FileError("cannot open the lock file " + lockFile.string() + ": " + std::strerror(errno));
    }
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            ::close(fd_);
            throw FileError("cannot lock " + lockFile.string() + ": " + std::strerror(error));
        }
    }
    // The file stays in place: removing it while another program waits on it would let the next one
    // lock a new file beside the waiting one.
}

FileLock::~FileLock() {
    ::close(fd_); // releases the lock
}

} // namespace vamo::platform
