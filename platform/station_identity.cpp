/*
 * Reads the six station identity keys of section peizhi_set from the upload settings file; a key
 * the file lacks keeps its value from `defaults`.
 */
#include "platform/station_identity.h"

#include "platform/ini_file.h"

namespace vamo::platform {

StationIdentity readStationIdentity(const std::filesystem::path& uploadSettingsFile,
                                    StationIdentity defaults) {
    const IniFile file(uploadSettingsFile);
    forEachStationIdentityKey(defaults, [&file](std::string_view key, std::string& value) {
        value = file.valueOr(upload_link::identitySection, key, value);
    });
    return defaults;
}

} // namespace vamo::platform
