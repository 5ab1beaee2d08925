#include "platform/shared_memory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vamo::platform {

namespace {
std::string objectName(const std::string& name) {
    return "/" + name;
}

// The owner of the region `object`; none when it cannot be looked at.
std::optional<uid_t> regionOwner(const std::string& object) {
    const int fd = ::shm_open(object.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    ::close(fd);
    return known ? std::optional<uid_t>(status.st_uid) : std::nullopt;
}

int createExclusively(const std::string& object) {
    return ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
}

} // namespace

std::unique_ptr<SharedMemoryRegion> SharedMemoryRegion::create(const std::string& name, std::size_t size) {
    const std::string object = objectName(name);
    int fd = createExclusively(object);
    if (fd < 0 && errno == EEXIST) {
        // Left by a run of this account that ended without removing it: removed and made anew. A region
        // that another account made first is never used: what it holds and who reads it are not ours.
        const auto owner = regionOwner(object);
        if (!owner || *owner != ::geteuid()) {
            throw std::runtime_error("shared memory " + name + " exists and belongs to another account"
                                     + (owner ? " (uid " + std::to_string(*owner) + ")" : std::string())
                                     + ": not used");
        }
        ::shm_unlink(object.c_str());
        fd = createExclusively(object);
    }
    if (fd < 0) {
        throw std::runtime_error("cannot create shared memory " + name + ": " + std::strerror(errno));
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::runtime_error("cannot size shared memory " + name + ": " + std::strerror(error));
    }
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int error = errno;
    ::close(fd);
    if (data == MAP_FAILED) {
        throw std::runtime_error("cannot map shared memory " + name + ": " + std::strerror(error));
    }
    std::memset(data, 0, size);
    return std::unique_ptr<SharedMemoryRegion>(new SharedMemoryRegion(name, data, size));
}

SharedMemoryRegion::~SharedMemoryRegion() {
    ::munmap(data_, size_);
    ::shm_unlink(objectName(name_).c_str());
}

} // namespace vamo::platform
