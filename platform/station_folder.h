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

// Readies the station folder for a start: makes the folders a station writes to (db, output, print,
// shangchuan, dev) where missing, and copies each of `templates` (paths relative to the folders) from the
// program folder where the station has no such file; an existing file is never overwritten. A copy may
// be written by its owner and group. Nothing is copied when both folders are one. Throws FileError
// naming the folder or file when one cannot be made or a folder is not writable.
void prepareStationFolder(const StationFolders& folders, const std::vector<std::filesystem::path>& templates);

} // namespace vamo::platform
