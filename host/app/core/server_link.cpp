#include "host/app/core/server_link.h"

#include "host/app/core/settings_forms.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "platform/upload_link_names.h"

#include <map>

namespace vamo::host {

namespace link = platform::upload_link;

namespace {

// The six keys of the station identity, in the order of the dialog.
template <typename Values, typename Visit>
void forEachIdentityKey(Values& values, Visit visit) {
    visit(link::unitId, values.unitId);
    visit(link::unitName, values.unitName);
    visit(link::factoryNumber, values.factoryNumber);
    visit(link::deviceNumber, values.deviceNumber);
    visit(link::deviceName, values.deviceName);
    visit(link::ambientTemperature, values.ambientTemperature);
}

} // namespace

std::filesystem::path uploadSettingsFile(const std::filesystem::path& stationFolder) {
    return stationFolder / link::folder / link::settingsFile;
}

void ensureUploadFolder(const std::filesystem::path& stationFolder) {
    std::filesystem::create_directories(stationFolder / link::folder);
}

void writeEndFlag(const std::filesystem::path& stationFolder, std::string_view value) {
    ensureUploadFolder(stationFolder);
    platform::writeSharedIniValue(uploadSettingsFile(stationFolder), link::flagSection, link::endFlag, value);
}

StationConfiguration loadStationConfiguration(const std::filesystem::path& stationFolder) {
    const platform::IniFile file(uploadSettingsFile(stationFolder));
    StationConfiguration values;
    forEachIdentityKey(values, [&file](std::string_view key, std::string& value) {
        value = file.valueOr(link::identitySection, key, value);
    });
    return values;
}

void saveStationConfiguration(const std::filesystem::path& stationFolder,
                              const StationConfiguration& values) {
    ensureUploadFolder(stationFolder);
    platform::updateSharedIniFile(uploadSettingsFile(stationFolder), [&values](platform::IniFile& file) {
        forEachIdentityKey(values, [&file](std::string_view key, const std::string& value) {
            file.setValue(link::identitySection, key, value);
        });
    });
}

bool stationConfigurationCodeAccepted(std::string_view code) {
    return code == factoryAccessCode;
}

std::optional<std::string> uploadStartMessage(int code) {
    static const std::map<int, std::string> messages{
        {0, "up_Error: 操作系统资源溢出! "},
        {2, "up_Error: 指定的文件没有找到. "},
        {3, "up_Error: 指定的文件路径没有找到. "},
        {5, "up_Error: 操作系统拒绝访问指定的文件. "},
        {8, "up_Error: 没有足够的内存来完成此操作 "},
        {11, "up_Error: 指定的.EXE文件非法(不是一个有效的Win32程序) "},
        {26, "up_Error: 发生了一个访问共享冲突 "},
        {27, "up_Error: 文件名的关联不完整或是一个非法关联 "},
        {28, "up_Error: 由于请求时间超期,DDE   事务无法完成 "},
        {29, "up_Error: 事务失败 "},
        {30, "up_Error: 其它DDE事务正在处理无法响应当前请求事务. "},
        {31, "up_Error: 没有与当前文件扩展名相关联的服务程序 "},
        {32, "up_Error: 指定的动态连接库没有找到 "},
    };
    const auto found = messages.find(code);
    if (found == messages.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> startUploadProgram(const std::filesystem::path& stationFolder) {
    ensureUploadFolder(stationFolder);
    platform::updateSharedIniFile(uploadSettingsFile(stationFolder), [](platform::IniFile& flags) {
        flags.setValue(link::flagSection, link::endFlag, "1");
        flags.setValue(link::flagSection, link::linkFlag, "0");
    });
    return uploadStartMessage(platform::startDetached(stationFolder / link::folder / link::program));
}

std::string linkLabel(const std::filesystem::path& stationFolder, int uploadSwitch) {
    if (uploadSwitch != 1) {
        return std::string(linkLabelUnknown);
    }
    const std::string flag =
        platform::readIniValue(uploadSettingsFile(stationFolder), "SC_FLAG", link::linkFlag, "0");
    return flag == "1" ? "上传网络状态:连接" : "上传网络状态:断开";
}

} // namespace vamo::host
