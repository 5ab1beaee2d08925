#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The station's settings file as host and plug-ins both use it: the host keeps its sections there, each
// plug-in its panel choices in a section of its own.
namespace vamo::settings {

inline constexpr std::string_view kSysSetFileName = "sys_set.ini";

// The settings file in the program folder.
inline std::filesystem::path sysSetPath(const std::filesystem::path& programFolder) {
    return programFolder / std::string(kSysSetFileName);
}

// The section in which a plug-in keeps its panel choices: "conccomp" -> "conccomp_menu".
inline std::string pluginSection(std::string_view pluginName) {
    return std::string(pluginName) + "_menu";
}

} // namespace vamo::settings
