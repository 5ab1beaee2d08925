/*
 * Reads and writes the station's lab connection settings in section [lab] of sys_set.ini in the
 * station folder. Both save functions pass the string through checkConnectionSetting before
 * writing, so a refused string leaves the file as it was. The reader setting falls back to the
 * database setting when it is empty.
 */
#include "lab/lab_setting.h"

#include "lab/connection_setting.h"
#include "lab/pg.h"
#include "platform/ini_file.h"

namespace vamo::lab {
namespace {

constexpr const char* labSection = "lab";
constexpr const char* databaseKey = "database";
constexpr const char* readerKey = "reader";

} // namespace

std::filesystem::path stationSettingsFile(const std::filesystem::path& stationFolder) {
    return stationFolder / "sys_set.ini";
}

std::string labDatabaseSetting(const std::filesystem::path& stationFolder) {
    return platform::readIniValue(stationSettingsFile(stationFolder), labSection, databaseKey, "");
}

void saveLabDatabaseSetting(const std::filesystem::path& stationFolder, const std::string& connectionString) {
    checkConnectionSetting(connectionString);
    platform::writeIniValue(stationSettingsFile(stationFolder), labSection, databaseKey, connectionString);
}

std::string labReaderSetting(const std::filesystem::path& stationFolder) {
    const std::string reader =
        platform::readIniValue(stationSettingsFile(stationFolder), labSection, readerKey, "");
    // An empty reader value, whether absent or written as empty, counts as unset, so the browser
    // uses the station's own database connection.
    return reader.empty() ? labDatabaseSetting(stationFolder) : reader;
}

void saveLabReaderSetting(const std::filesystem::path& stationFolder, const std::string& connectionString) {
    checkConnectionSetting(connectionString);
    platform::writeIniValue(stationSettingsFile(stationFolder), labSection, readerKey, connectionString);
}

} // namespace vamo::lab
