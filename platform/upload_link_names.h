#pragma once

#include <string_view>

// The files and keys the station shares with the outside upload program, below the station folder.
namespace vamo::platform::upload_link {

inline constexpr std::string_view folder = "shangchuan";
inline constexpr std::string_view settingsFile = "pz_set.ini"; // the flags and the station identity
inline constexpr std::string_view database = "sctemp.mdb"; // table test_nu, one row per specimen
inline constexpr std::string_view databasePassword = "zup"; // that of the templates it is made from
inline constexpr std::string_view chartImage = "chart_temp.jpg"; // the chart of the last specimen
// The upload program lies in the program folder, never in the station folder, which the group writes.
inline constexpr std::string_view program = "uplink";

inline constexpr std::string_view flagSection = "SC_Flag";
inline constexpr std::string_view endFlag = "End_Flag"; // "1" while the host runs with uploading on
inline constexpr std::string_view linkFlag = "Link_Flag"; // "1" while the upload program is connected

// The station identity, written by the station configuration and carried by every upload row.
inline constexpr std::string_view identitySection = "peizhi_set";
inline constexpr std::string_view unitId = "dwid";
inline constexpr std::string_view unitName = "dwmc";
inline constexpr std::string_view factoryNumber = "ccbh";
inline constexpr std::string_view deviceNumber = "sbbh";
inline constexpr std::string_view deviceName = "sbmc";
inline constexpr std::string_view ambientTemperature = "hjwd";

} // namespace vamo::platform::upload_link
