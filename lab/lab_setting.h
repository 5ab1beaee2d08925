#pragma once

#include <filesystem>
#include <string>

// Where a station names its lab database: key database of section [lab] in the station's sys_set.ini, a
// libpq connection string. The record browser and labsync read it; labsync --save-db writes it.
namespace vamo::lab {

// The settings file of the station folder.
std::filesystem::path stationSettingsFile(const std::filesystem::path& stationFolder);

// The station's lab database; "" when it names none.
std::string labDatabaseSetting(const std::filesystem::path& stationFolder);

// Names `connectionString` as the station's lab database. Throws platform::FileError when the settings
// file cannot be written.
void saveLabDatabaseSetting(const std::filesystem::path& stationFolder, const std::string& connectionString);

} // namespace vamo::lab
