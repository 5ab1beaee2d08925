#pragma once

#include <filesystem>
#include <string_view>

// The flags the upload program shares with the station in pz_set.ini of its folder.
namespace vamo::uplink {

// Link_Flag of section SC_Flag: "1" while this program serves the folder, "0" once it has ended. Written
// under the lock the station's writes take too, so the station's keys stay as it wrote them. Throws what
// the INI layer throws.
void writeLinkFlag(const std::filesystem::path& folder, std::string_view value);

// Whether the station has ended (End_Flag "0"). Throws what the INI layer throws.
bool stationEnded(const std::filesystem::path& folder);

} // namespace vamo::uplink
