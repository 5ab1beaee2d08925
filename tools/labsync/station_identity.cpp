#include "tools/labsync/station_identity.h"

#include "platform/file_io.h"
#include "platform/station_identity.h"

#include <sodium.h>

#include <unistd.h>

namespace vamo::lab {
namespace {

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::string newStationKey() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

std::string machineName() {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        try {
            if (const auto id = platform::readFileIfExists(file); id && !trimmed(*id).empty()) {
                return trimmed(*id);
            }
        } catch (const std::exception&) {
        }
    }
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

} // namespace

std::filesystem::path stationKeyFile(const std::filesystem::path& stationFolder) {
    return stationFolder / "lab-station-key";
}

StationIdentity readStationIdentity(const std::filesystem::path& stationFolder) {
    StationIdentity identity;
    const auto keyFile = stationKeyFile(stationFolder);
    if (const auto stored = platform::readFileIfExists(keyFile); stored && !trimmed(*stored).empty()) {
        identity.key = trimmed(*stored);
    } else {
        identity.key = newStationKey();
        // The key is the station's claim to its records: only the account that mirrors them reads it.
        platform::writeFileAtomically(keyFile, identity.key + "\n", platform::FileWriters::OwnerOnly);
    }
    identity.origin = machineName() + ":" + std::filesystem::weakly_canonical(stationFolder).string();
    // A missing key is mirrored as an empty text.
    const platform::StationIdentity settings = platform::readStationIdentity(
        stationFolder / platform::upload_link::folder / platform::upload_link::settingsFile, {});
    identity.unitId = settings.unitId;
    identity.unitName = settings.unitName;
    identity.machineSerial = settings.factoryNumber;
    identity.machineNumber = settings.deviceNumber;
    identity.machineName = settings.deviceName;
    return identity;
}

long long claimStation(PgConnection& connection, const StationIdentity& identity) {
    connection.exec(
        "insert into stations (station_key, origin) values ($1, $2) on conflict (station_key) do nothing",
        {identity.key, identity.origin});
    auto row = connection.exec("select id, origin from stations where station_key = $1", {identity.key});
    const long long id = row.integer(0, 0);
    const std::string origin = row.text(0, 1);
    if (origin != identity.origin) {
        throw StationConflict(
            "station key " + identity.key + " of " + identity.origin
            + " is already the key of the station at " + origin + " in the " + connection.target()
            + "; nothing was mirrored. If this folder is a copy of that station, delete its file "
            + "lab-station-key to register it as a station of its own");
    }
    auto locked = connection.exec("select pg_try_advisory_lock(hashtext('vamodesk station'), $1::integer)",
                                  {std::to_string(id)});
    if (locked.text(0, 0) != "t") {
        throw StationConflict("another labsync is mirroring the station at " + origin + " into the "
                              + connection.target() + " already");
    }
    connection.exec(
        "update stations set unit_id = $2, unit_name = $3, machine_serial = $4, machine_number = $5, "
        "machine_name = $6 where id = $1",
        {std::to_string(id), identity.unitId, identity.unitName, identity.machineSerial,
         identity.machineNumber, identity.machineName});
    return id;
}

} // namespace vamo::lab
