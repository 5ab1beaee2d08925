/*
 * Builds the path of the settings file the host shares with the upload program and reads or writes
 * its flag and identity keys through the platform INI helpers, creating the upload folder before
 * each write. startUploadProgram sets End_Flag to "1" and Link_Flag to "0" in one locked update
 * before it checks and starts the program, so both flags are written before the program can read
 * them. linkLabel reads Link_Flag back for the status bar.
 */
#include "host/app/core/server_link.h"

#include "host/app/core/settings_forms.h"
#include "platform/ini_file.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/start_failure_message.h"
#include "platform/station_folder.h"
#include "platform/upload_link_names.h"

namespace vamo::host {

namespace link = platform::upload_link;

std::filesystem::path uploadSettingsFile(const std::filesystem::path& stationFolder) {
    return stationFolder / link::folder / link::settingsFile;
}

void ensureUploadFolder(const std::filesystem::path& stationFolder) {
    std::filesystem::create_directories(stationFolder / link::folder);
}

void writeEndFlag(const std::filesystem::path& stationFolder, std::string_view value) {
    // The INI write needs its folder; when the folder cannot be made, filesystem_error is thrown
    // and nothing is written.
    ensureUploadFolder(stationFolder);
    platform::writeSharedIniValue(uploadSettingsFile(stationFolder), link::flagSection, link::endFlag, value);
}

StationConfiguration loadStationConfiguration(const std::filesystem::path& stationFolder) {
    return platform::readStationIdentity(uploadSettingsFile(stationFolder), stationConfigurationDefaults);
}

void saveStationConfiguration(const std::filesystem::path& stationFolder,
                              const StationConfiguration& values) {
    ensureUploadFolder(stationFolder);
    // Every identity key is set inside one locked update, so the file is saved once and the upload
    // program never reads half of the keys.
    platform::updateSharedIniFile(uploadSettingsFile(stationFolder), [&values](platform::IniFile& file) {
        platform::forEachStationIdentityKey(values, [&file](std::string_view key, const std::string& value) {
            file.setValue(link::identitySection, key, value);
        });
    });
}

bool stationConfigurationCodeAccepted(std::string_view code) {
    return code == factoryAccessCode;
}

std::optional<std::string> uploadStartMessage(int code) {
    return platform::startFailureMessage(code, "up_Error: ");
}

std::filesystem::path uploadProgram(const std::filesystem::path& programFolder) {
    return programFolder / link::program;
}

std::optional<std::string> startUploadProgram(const std::filesystem::path& stationFolder,
                                              const std::filesystem::path& programFolder) {
    ensureUploadFolder(stationFolder);
    // The flags are written before the trust check, so a program that is then refused still leaves
    // End_Flag "1" and Link_Flag "0".
    platform::updateSharedIniFile(uploadSettingsFile(stationFolder), [](platform::IniFile& flags) {
        flags.setValue(link::flagSection, link::endFlag, "1");
        flags.setValue(link::flagSection, link::linkFlag, "0");
    });
    const auto program = uploadProgram(programFolder);
    if (const auto reason = platform::untrustedProgramReason(program)) {
        platform::logWarning(platform::LogArea::Link,
                             "the upload program " + program.string() + " is not started: " + *reason);
        return "up_Error: 上传程序 " + program.string() + " 未启动: " + *reason;
    }
    // canonical reports failure through `missing` instead of throwing; the program is then started
    // by the path as given. The start result code becomes the message, which is empty on success.
    std::error_code missing;
    const auto real = std::filesystem::canonical(program, missing);
    return uploadStartMessage(platform::startDetached(
        missing ? program : real, {{platform::stationFolderVariable, stationFolder.string()}}));
}

std::string linkLabel(const std::filesystem::path& stationFolder, int uploadSwitch) {
    // Any switch value other than 1 gives the unknown label without reading the file.
    if (uploadSwitch != 1) {
        return std::string(linkLabelUnknown);
    }
    const std::string flag =
        platform::readIniValue(uploadSettingsFile(stationFolder), "SC_FLAG", link::linkFlag, "0");
    return flag == "1" ? "上传网络状态:连接" : "上传网络状态:断开";
}

} // namespace vamo::host
