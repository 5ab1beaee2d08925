#include "lab/lab_setting.h"

#include "platform/ini_file.h"

namespace vamo::lab {
namespace {

constexpr const char* labSection = "lab";
constexpr const char* databaseKey = "database";

} // namespace

std::filesystem::path stationSettingsFile(const std::filesystem::path& stationFolder) {
    return stationFolder / "sys_set.ini";
}

std::string labDatabaseSetting(const std::filesystem::path& stationFolder) {
    return platform::readIniValue(stationSettingsFile(stationFolder), labSection, databaseKey, "");
}

void saveLabDatabaseSetting(const std::filesystem::path& stationFolder, const std::string& connectionString) {
    platform::writeIniValue(stationSettingsFile(stationFolder), labSection, databaseKey, connectionString);
}

} // namespace vamo::lab
