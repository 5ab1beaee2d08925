#include "platform/station_folder.h"

#include "platform/platform_error.h"
#include "platform/program_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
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
        const auto absolute = std::filesystem::absolute(folder).lexically_normal().string();
        ::setenv(stationFolderVariable, absolute.c_str(), 1);
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.begin() + static_cast<std::ptrdiff_t>(i + taken));
        --i;
    }
}

void prepareStationFolder(const StationFolders& folders,
                          const std::vector<std::filesystem::path>& templates) {
    for (const char* sub : {"", "db", "output", "print", "shangchuan", "dev"}) {
        const auto folder = folders.station / sub;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            throw FileError("cannot make the station folder " + folder.string() + ": " + error.message());
        }
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            throw FileError("the station folder " + folder.string()
                            + " is not writable: " + std::strerror(errno));
        }
    }
    std::error_code same;
    if (std::filesystem::equivalent(folders.program, folders.station, same)) {
        return;
    }
    for (const auto& name : templates) {
        const auto source = folders.program / name;
        const auto target = folders.station / name;
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(target, error))
            || !std::filesystem::is_regular_file(source, error)) {
            continue;
        }
        // Copied under a temporary name and renamed, so that an interrupted copy never passes for the
        // template.
        const auto partial = std::filesystem::path(target.string() + ".partial");
        std::filesystem::copy_file(source, partial, std::filesystem::copy_options::overwrite_existing, error);
        if (!error) {
            std::filesystem::permissions(
                partial,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                    | std::filesystem::perms::group_read | std::filesystem::perms::group_write,
                std::filesystem::perm_options::add, error);
        }
        if (!error) {
            std::filesystem::rename(partial, target, error);
        }
        if (error) {
            std::filesystem::remove(partial, same);
            throw FileError("cannot copy " + source.string() + " to " + target.string() + ": "
                            + error.message());
        }
    }
}

} // namespace vamo::platform
