#pragma once

#include "platform/upload_link_names.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vamo::platform {

// The station identity of section peizhi_set of the upload settings file (shangchuan/pz_set.ini),
// in the order of the station configuration dialog.
struct StationIdentity {
    std::string unitId; // dwid
    std::string unitName; // dwmc
    std::string factoryNumber; // ccbh
    std::string deviceNumber; // sbbh
    std::string deviceName; // sbmc
    std::string ambientTemperature; // hjwd
    bool operator==(const StationIdentity&) const = default;
};

// Calls visit(key, value) for the six keys and their members, in the order of the dialog.
template <typename Identity, typename Visit>
void forEachStationIdentityKey(Identity& identity, Visit visit) {
    visit(upload_link::unitId, identity.unitId);
    visit(upload_link::unitName, identity.unitName);
    visit(upload_link::factoryNumber, identity.factoryNumber);
    visit(upload_link::deviceNumber, identity.deviceNumber);
    visit(upload_link::deviceName, identity.deviceName);
    visit(upload_link::ambientTemperature, identity.ambientTemperature);
}

// The identity in `uploadSettingsFile`; a missing key (or file) keeps its value of `defaults`, which
// differ by reader. Throws what platform::IniFile throws for a file that cannot be read.
StationIdentity readStationIdentity(const std::filesystem::path& uploadSettingsFile,
                                    StationIdentity defaults);

} // namespace vamo::platform
