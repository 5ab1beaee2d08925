/*
 * Finds the station folder and builds its tree. A non-empty environment variable wins over the
 * program folder. takeStationOption turns --station into that variable, so it must run before
 * stationFolder is used. prepareStationFolder makes and checks the subfolders, then copies
 * templates when the program and station folders differ.
 */
#include "platform/station_folder.h"

#include "platform/file_io.h"
#include "platform/platform_error.h"
#include "platform/program_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vamo::platform {

std::filesystem::path stationFolder() {
    if (const char* folder = std::getenv(stationFolderVariable); folder != nullptr && *folder != '\0') {
        return std::filesystem::path(folder);
    }
    return programFolder();
}

StationFolders stationFolders() {
    return StationFolders(programFolder(), stationFolder());
}

void takeStationOption(std::vector<char*>& arguments) {
    constexpr std::string_view option = "--station";
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i] != nullptr ? arguments[i] : "";
        std::string folder;
        std::size_t taken = 0;
        if (argument == option) {
            if (i + 1 >= arguments.size() || arguments[i + 1] == nullptr || *arguments[i + 1] == '\0') {
                throw std::invalid_argument("--station needs a folder");
            }
            folder = arguments[i + 1];
            taken = 2;
        } else if (argument.starts_with(option) && argument.size() > option.size()
                   && argument[option.size()] == '=') {
            folder = std::string(argument.substr(option.size() + 1));
            if (folder.empty()) {
                throw std::invalid_argument("--station needs a folder");
            }
            taken = 1;
        } else {
            continue;
        }
        // The folder is stored absolute and normalised, so it does not depend on the working
        // folder later. setenv overwrites, so the last --station given wins.
        const auto absolute = std::filesystem::absolute(folder).lexically_normal().string();
        ::setenv(stationFolderVariable, absolute.c_str(), 1);
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.begin() + static_cast<std::ptrdiff_t>(i + taken));
        // i steps back so that the argument moved into slot i is examined next: [prog, --station,
        // s, x] becomes [prog, x], and x is checked at i=1.
        --i;
    }
}

namespace {

// The bits a station folder gets when the station makes it: the group shares it, files take its group.
constexpr mode_t stationFolderBits = S_ISGID;
// Where each member's files are kept for that member.
constexpr mode_t keptFolderBits = S_ISGID | S_ISVTX;

// Gives a folder the station just made its mode: 0770 as the umask left it, plus `bits`.
void setFolderMode(const std::filesystem::path& folder, mode_t bits) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    const bool done =
        fd >= 0 && ::fstat(fd, &status) == 0 && ::fchmod(fd, (status.st_mode & 0770) | bits) == 0;
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!done) {
        throw FileError("cannot set the permissions of the station folder " + folder.string() + ": "
                        + std::strerror(error));
    }
}

// Makes `folder` below an existing parent; false when something of that name was there already.
bool makeFolder(const std::filesystem::path& folder, mode_t bits) {
    if (::mkdir(folder.c_str(), 0770) != 0) {
        if (errno == EEXIST) {
            // An existing entry is left as it is, with its mode untouched; prepareStationFolder
            // then only checks that it can be written.
            return false;
        }
        throw FileError("cannot make the station folder " + folder.string() + ": " + std::strerror(errno));
    }
    setFolderMode(folder, bits);
    return true;
}

} // namespace

void makeStationFolder(const std::filesystem::path& station) {
    std::error_code error;
    if (std::filesystem::is_directory(station, error)) {
        return;
    }
    const auto parent = station.parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, error);
        if (error) {
            throw FileError("cannot make the station folder " + station.string() + ": " + error.message());
        }
    }
    // The station folder gets the set-group-ID and sticky bits, as db does; its parents keep the
    // modes that create_directories gave them.
    makeFolder(station, keptFolderBits);
}

void prepareStationFolder(const StationFolders& folders,
                          const std::vector<std::filesystem::path>& templates) {
    makeStationFolder(folders.station);
    // The empty name stands for the station folder itself, which is not made again here and is
    // only checked for write and search access.
    for (const char* sub : {"", "db", "output", "print", "shangchuan", "dev"}) {
        const auto folder = folders.station / sub;
        if (*sub != '\0') {
            makeFolder(folder, std::string_view(sub) == "db" ? keptFolderBits : stationFolderBits);
        }
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            throw FileError("the station folder " + folder.string()
                            + " is not writable: " + std::strerror(errno));
        }
    }
    std::error_code same;
    // When both paths name one folder the templates are already there; if equivalent fails it
    // reports false and the copy goes ahead.
    if (std::filesystem::equivalent(folders.program, folders.station, same)) {
        return;
    }
    for (const auto& name : templates) {
        const auto source = folders.program / name;
        std::error_code error;
        // A template name missing from the program folder is skipped.
        if (std::filesystem::is_regular_file(source, error)) {
            copyToNewFile(source, folders.station / name);
        }
    }
}

} // namespace vamo::platform
