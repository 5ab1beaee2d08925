#include "platform/single_instance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace vamo::platform {

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::acquire(const std::filesystem::path& file) {
    // Read access is enough for flock, and opens a marker that another account's start made.
    int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0) {
        throw std::runtime_error("cannot open the single-instance marker " + file.string() + ": "
                                 + std::strerror(errno));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return nullptr;
        }
        throw std::runtime_error("cannot lock the single-instance marker " + file.string() + ": "
                                 + std::strerror(error));
    }
    // The file stays in place between runs: removing it while another start waits on the old file
    // would let two instances hold two different files.
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd));
}

void SingleInstanceLock::release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

SingleInstanceLock::~SingleInstanceLock() {
    release();
}

} // namespace vamo::platform
