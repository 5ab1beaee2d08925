/*
 * Reads and writes the flags the upload program shares with the station through the settings file
 * of the upload folder, building that file's path from the folder and leaving the INI work to the
 * platform layer.
 */
#include "tools/uplink/station_flags.h"

#include "platform/ini_file.h"
#include "platform/upload_link_names.h"

namespace vamo::uplink {

namespace link = platform::upload_link;

namespace {

std::filesystem::path settingsFile(const std::filesystem::path& folder) {
    return folder / link::settingsFile;
}

} // namespace

void writeLinkFlag(const std::filesystem::path& folder, std::string_view value) {
    platform::writeSharedIniValue(settingsFile(folder), link::flagSection, link::linkFlag, value);
}

bool stationEnded(const std::filesystem::path& folder) {
    // With "1" as the fallback value, the station counts as running unless End_Flag reads exactly
    // "0".
    return platform::readIniValue(settingsFile(folder), "SC_FLAG", link::endFlag, "1") == "0";
}

} // namespace vamo::uplink
