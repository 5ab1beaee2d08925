#pragma once

#include <filesystem>
#include <string>

// Where a station names its lab database: section [lab] in the station's sys_set.ini, libpq connection
// strings without a password. Key database is labsync's (the station's role; labsync --save-db writes
// it), key reader the record browser's (a reader's role; labsync --save-reader writes it). Without a
// reader the browser uses database too (a lab of one station on a local socket).
namespace vamo::lab {

// The settings file of the station folder.
std::filesystem::path stationSettingsFile(const std::filesystem::path& stationFolder);

// The station's lab database; "" when it names none.
std::string labDatabaseSetting(const std::filesystem::path& stationFolder);

// Names `connectionString` as the station's lab database. Throws LabSettingRefused when it may not be used
// (checkConnectionSetting; nothing is written then), platform::FileError when the file cannot be written.
void saveLabDatabaseSetting(const std::filesystem::path& stationFolder, const std::string& connectionString);

// The record browser's connection: reader, else database; "" when the station names neither.
std::string labReaderSetting(const std::filesystem::path& stationFolder);

// Names `connectionString` as the record browser's connection. Throws as saveLabDatabaseSetting.
void saveLabReaderSetting(const std::filesystem::path& stationFolder, const std::string& connectionString);

} // namespace vamo::lab
