#pragma once

#include "platform/station_identity.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The link to the outside upload program: the flags it shares with the host in shangchuan/pz_set.ini,
// its start, and the link state label. Every write of that file changes its own keys only, under the lock
// the upload program takes too (platform::updateSharedIniFile), so neither undoes the other's keys.
namespace vamo::host {

inline constexpr std::string_view linkLabelUnknown = "上传网络状态:----";

// shangchuan/pz_set.ini below the station folder.
std::filesystem::path uploadSettingsFile(const std::filesystem::path& stationFolder);

// Creates the shangchuan folder when it is missing, so that the flags, the chart images and the upload
// database can be written. Throws std::filesystem::filesystem_error when it cannot be made.
void ensureUploadFolder(const std::filesystem::path& stationFolder);

// End_Flag of section SC_Flag: "1" while a host with uploading on runs, "0" once it has ended.
void writeEndFlag(const std::filesystem::path& stationFolder, std::string_view value);

// The upload program: uplink in the program folder (never a file of the station folder, which every
// member of the station's group may write).
std::filesystem::path uploadProgram(const std::filesystem::path& programFolder);

// Start-up with uploading on: End_Flag "1", Link_Flag "0", then start the upload program, handing it the
// station folder (VAMODESK_STATION). A program that someone other than root or this account could have
// put or changed (platform::untrustedProgramReason) is not started: the message says why, and a log line
// too. Returns the message to show when the program was not started.
std::optional<std::string> startUploadProgram(const std::filesystem::path& stationFolder,
                                              const std::filesystem::path& programFolder);

// The message for a failed start of the upload program, by start result code; none for success and for
// codes without a message.
std::optional<std::string> uploadStartMessage(int code);

// The station identity of section peizhi_set, as the station configuration (用户配置) shows and writes
// it; a missing key shows its value of stationConfigurationDefaults.
using StationConfiguration = platform::StationIdentity;
inline const StationConfiguration stationConfigurationDefaults{"1", "无", "无", "无", "无", "无"};

StationConfiguration loadStationConfiguration(const std::filesystem::path& stationFolder);
// 确认: writes the six keys in one save; every other section and key of the file stays as it was.
// Throws what the INI layer throws (a text the file's encoding cannot hold, a folder that cannot be
// written); the file is then unchanged.
void saveStationConfiguration(const std::filesystem::path& stationFolder, const StationConfiguration& values);

// Only the factory code opens the station configuration.
bool stationConfigurationCodeAccepted(std::string_view code);

// The link label: "上传网络状态:连接" when Link_Flag (section SC_FLAG, any case) is "1", else
// "上传网络状态:断开"; "上传网络状态:----" when uploading is off.
std::string linkLabel(const std::filesystem::path& stationFolder, int uploadSwitch);

} // namespace vamo::host
