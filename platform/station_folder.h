#pragma once

#include <filesystem>
#include <vector>

namespace vamo::platform {

// The environment variable that names the station folder: where the station's data lies (sys_set.ini,
// output/, db/ working files, print/ databases, shangchuan/, dev/). The host's --station option is
// handed on through it, so that plug-ins and the programs the host starts see the same folder.
inline constexpr const char* stationFolderVariable = "VAMODESK_STATION";

// The station folder: VAMODESK_STATION when set and not empty, else the program folder.
std::filesystem::path stationFolder();

// Where the program's files (dll/, print/ templates, db/ templates) and the station's data lie. One
// path names a station whose program files and data share a folder, as in the build tree.
struct StationFolders {
    StationFolders(std::filesystem::path both) : program(both), station(std::move(both)) {} // NOLINT
    StationFolders(std::filesystem::path programFiles, std::filesystem::path stationData)
        : program(std::move(programFiles)),
          station(std::move(stationData)) {}

    std::filesystem::path program;
    std::filesystem::path station;
};

// The program folder and the station folder of this process.
StationFolders stationFolders();

// Takes "--station DIR" (or "--station=DIR") out of the arguments and sets VAMODESK_STATION to DIR made
// absolute. The other arguments keep their order. Throws std::invalid_argument when DIR is missing.
void takeStationOption(std::vector<char*>& arguments);

// Makes the station folder when it is missing (with the folders above it): 0770 minus the umask, with
// the setgid bit (its files take the folder's group) and the sticky bit (members of the group cannot
// remove or replace each other's files there). An existing folder is left as it is. Throws FileError
// naming the folder when it cannot be made.
void makeStationFolder(const std::filesystem::path& station);

// Readies the station folder for a start: makes it and the folders a station writes to (db, output,
// print, shangchuan, dev) where missing, and copies each of `templates` (paths relative to the folders)
// from the program folder where the station has no such file (nor a link of that name); an existing file
// is never overwritten and no link is written through. A folder it makes gets 0770 minus the umask and the
// setgid bit; the station folder and db/, which hold the settings and the users, also the sticky bit. A
// copy gets 0666 minus the umask. Nothing is copied when both folders are one. Throws FileError naming
// the folder or file when one cannot be made or a folder is not writable.
void prepareStationFolder(const StationFolders& folders, const std::vector<std::filesystem::path>& templates);

} // namespace vamo::platform
