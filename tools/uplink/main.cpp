// uplink: a stand-in for the station's upload program, for demonstrations and tests. It passes the
// finished upload rows to a file instead of a supervision server. See `uplink --help`.

#include "platform/program_folder.h"
#include "platform/station_folder.h"
#include "platform/upload_link_names.h"
#include "tools/uplink/options.h"
#include "tools/uplink/station_flags.h"
#include "tools/uplink/transfer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <iostream>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace vamo::uplink;
namespace link = vamo::platform::upload_link;

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr int exitAlreadyServed = 3;

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onStopSignal(int) {
    stopRequested = 1;
}

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

class AlreadyServed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// uplink.pid in the folder, locked while this instance serves it: a second instance finds it locked.
class InstanceLock {
public:
    explicit InstanceLock(std::filesystem::path path) : path_(std::move(path)) {
        // Never through a link: the upload folder is written by every member of the station's group.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            throw std::runtime_error("cannot open " + path_.string() + ": " + std::strerror(errno));
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            throw AlreadyServed("another uplink serves " + path_.parent_path().string());
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd_, 0) != 0
            || ::write(fd_, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
            // The lock is what counts; the number is for people.
        }
    }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock() {
        ::unlink(path_.c_str());
        ::close(fd_);
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

void tellLinkState(const std::filesystem::path& folder, const char* value) {
    try {
        writeLinkFlag(folder, value);
    } catch (const std::exception& error) {
        std::cerr << "uplink: " << error.what() << "\n";
    }
}

// Whether the station has ended; a file that cannot be read says nothing.
bool stationHasEnded(const std::filesystem::path& folder) {
    try {
        return stationEnded(folder);
    } catch (const std::exception& error) {
        std::cerr << "uplink: " << error.what() << "\n";
        return false;
    }
}

void passOn(const std::filesystem::path& folder, const std::filesystem::path& output) {
    try {
        const int rows = transferFinishedRows(folder / link::database, output);
        if (rows > 0) {
            std::cout << "uplink: passed on " << rows << (rows == 1 ? " row" : " rows") << std::endl;
        }
    } catch (const std::exception& error) {
        // Busy beyond the timeout or a failed write: the rows stay unread and are taken next time.
        std::cerr << "uplink: " << error.what() << "\n";
    }
}

void pause(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (stopRequested == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int serve(const Options& options, const std::filesystem::path& folder, const std::filesystem::path& output) {
    if (options.once) {
        const int rows = transferFinishedRows(folder / link::database, output);
        std::cout << "uplink: passed on " << rows << (rows == 1 ? " row" : " rows") << std::endl;
        return 0;
    }
    installStopHandlers();
    const InstanceLock lock(folder / "uplink.pid");
    tellLinkState(folder, "1");
    std::cout << "uplink: serving " << folder.string() << ", rows to " << output.string() << std::endl;
    for (;;) {
        std::error_code ignored;
        if (!std::filesystem::is_directory(folder, ignored)) {
            std::cout << "uplink: the folder is gone" << std::endl;
            return 0;
        }
        const bool ending = stopRequested != 0 || stationHasEnded(folder);
        passOn(folder, output);
        if (ending) {
            break;
        }
        pause(options.intervalMs);
    }
    tellLinkState(folder, "0");
    std::cout << "uplink: ended" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "uplink: " << error.what() << "\nTry 'uplink --help' for the options.\n";
        return exitUsage;
    }
    if (options.help) {
        std::cout << usageText() << std::flush;
        return 0;
    }
    try {
        // Never VAMODESK_PROGRAM_FOLDER: that names the station's program files. The station that starts
        // this program hands its folder on (VAMODESK_STATION); run by hand without it, the upload folder is
        // the one beside this program, as in a build whose program and station folder are one.
        const char* station = std::getenv(vamo::platform::stationFolderVariable);
        const std::filesystem::path folder =
            options.folder ? *options.folder
            : station != nullptr && *station != '\0'
                ? std::filesystem::path(station) / link::folder
                : vamo::platform::executablePath().parent_path() / link::folder;
        if (!std::filesystem::is_directory(folder)) {
            throw std::runtime_error("no folder " + folder.string());
        }
        const std::filesystem::path output = options.output ? *options.output : folder / "uplink-sent.jsonl";
        return serve(options, folder, output);
    } catch (const AlreadyServed& error) {
        std::cerr << "uplink: " << error.what() << "\n";
        return exitAlreadyServed;
    } catch (const std::exception& error) {
        std::cerr << "uplink: " << error.what() << "\n";
        return exitFailure;
    }
}
