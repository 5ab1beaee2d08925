/*
 * Gives a station folder a lasting identity and binds it to one row of the lab database's stations
 * table. readStationIdentity reads the random key from the folder's lab-station-key file, or makes
 * and writes one. It builds the origin from the machine id (else the host name) and the folder's
 * canonical path, and copies the unit and machine fields from the upload settings file.
 * claimStation then finds or inserts the row for that key, checks that the key and origin agree
 * with it, takes an advisory lock on the row and refreshes its machine fields.
 */
#include "tools/labsync/station_identity.h"

#include "platform/file_io.h"
#include "platform/station_identity.h"

#include <sodium.h>

#include <optional>
#include <unistd.h>

namespace vamo::lab {
namespace {

// Strips only trailing newlines, carriage returns and spaces, so the "\n" that readStationIdentity
// writes after the key, or a CRLF ending, reads back as the bare key; leading whitespace is kept.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// 16 random bytes from libsodium become 32 lowercase hex characters; the buffer holds 33 so that
// sodium_bin2hex has room for its terminating zero.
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
    // The two machine id files are tried in order. An unreadable or blank one is skipped rather
    // than thrown, so the origin can always be built.
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        try {
            if (const auto id = platform::readFileIfExists(file); id && !trimmed(*id).empty()) {
                return trimmed(*id);
            }
        } catch (const std::exception&) {
        }
    }
    // Used when neither file gives an id. The buffer is zeroed and one byte less is passed, so a
    // truncated name stays terminated and a failed call yields an empty name.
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
    // A blank key file counts as no key: a new key is made and written over it, so the station's
    // key changes.
    if (const auto stored = platform::readFileIfExists(keyFile); stored && !trimmed(*stored).empty()) {
        identity.key = trimmed(*stored);
    } else {
        identity.key = newStationKey();
        // The key is the station's claim to its records: only the account that mirrors them reads it.
        platform::writeFileAtomically(keyFile, identity.key + "\n", platform::FileWriters::OwnerOnly);
    }
    // weakly_canonical resolves ".", ".." and symbolic links in the existing part of the path, so
    // two spellings of one folder give the same origin. A copy of the folder with its key file
    // gets a different origin, which claimStation reports as a conflict.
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

namespace {

// The station registered for the connection's role, with the folder's key and origin set on its first
// mirror; none when the role has no station (an administrative connection).
std::optional<long long> claimRegisteredStation(PgConnection& connection, const StationIdentity& identity) {
    // current_user selects the row registered for the role the connection logged in as. Zero rows,
    // or more than one, give none, and claimStation takes the administrative path.
    auto row =
        connection.exec("select id, station_key, origin, name from stations where role_name = current_user");
    if (row.rows() != 1) {
        return std::nullopt;
    }
    const long long id = row.integer(0, 0);
    const std::string name = row.text(0, 3);
    // A null station_key marks a registered row that was never mirrored; this first mirror writes
    // the folder's key and origin into it.
    if (row.isNull(0, 1)) {
        try {
            connection.exec("update stations set station_key = $2, origin = $3 where id = $1",
                            {std::to_string(id), identity.key, identity.origin});
        } catch (const LabDatabaseError& error) {
            // 23505 is PostgreSQL's unique-violation state, meaning the key already sits on
            // another row, such as one an administrative connection inserted for this folder.
            // Every other database error propagates unchanged.
            if (error.sqlState() != "23505") {
                throw;
            }
            throw StationConflict(
                "the key " + identity.key + " of " + identity.origin
                + " (lab-station-key) belongs to another station of the " + connection.target()
                + "; nothing was mirrored. If that station is this one from before it had a "
                  "role, the lab's administrator gives its records to the role: labsync "
                  "--add-station NAME --station-key "
                + identity.key);
        }
        return id;
    }
    // Once a key is set it must match, so a second folder that logs in with the same role is
    // refused before anything is written.
    if (row.text(0, 1) != identity.key) {
        throw StationConflict(
            "the role " + connection.user() + " mirrors station " + name + ", first mirrored from "
            + row.text(0, 2) + " with another lab-station-key; " + identity.origin
            + " is another station folder and mirrored nothing. Each station folder needs a "
              "role of its own (labsync --add-station)");
    }
    // The same key with a different origin means the key file was copied along with its folder.
    if (row.text(0, 2) != identity.origin) {
        throw StationConflict(
            "station key " + identity.key + " of " + identity.origin
            + " is already the key of the station at " + row.text(0, 2) + " in the " + connection.target()
            + "; nothing was mirrored. If this folder is a copy of that "
            + "station, delete its file lab-station-key and have the lab's administrator add "
              "a station for it (labsync --add-station)");
    }
    return id;
}

} // namespace

long long claimStation(PgConnection& connection, const StationIdentity& identity) {
    std::optional<long long> registered = claimRegisteredStation(connection, identity);
    if (!registered) {
        // An administrative connection mirrors a station by its key alone; a station's or reader's role
        // may not, and is told so.
        try {
            // With on conflict do nothing, a key that is already registered leaves the table
            // unchanged, and the select below reads the row in both cases. Only LabAccessRefused
            // is rewritten into a message for the operator.
            connection.exec("insert into stations (station_key, origin) values ($1, $2) on conflict "
                            "(station_key) do nothing",
                            {identity.key, identity.origin});
        } catch (const LabAccessRefused&) {
            throw LabAccessRefused(
                "the role " + connection.user() + " is no station of the " + connection.target()
                + ": the lab's administrator registers one with labsync --add-station NAME "
                  "and the station connects as user NAME");
        }
    }
    // The row always exists here. On the role path it is the row claimRegisteredStation returned,
    // because its key now equals identity.key.
    auto row = connection.exec("select id, origin from stations where station_key = $1", {identity.key});
    const long long id = row.integer(0, 0);
    const std::string origin = row.text(0, 1);
    // The role path already compared origins, so this check is needed only when the row was found
    // by key alone.
    if (!registered && origin != identity.origin) {
        throw StationConflict(
            "station key " + identity.key + " of " + identity.origin
            + " is already the key of the station at " + origin + " in the " + connection.target()
            + "; nothing was mirrored. If this folder is a copy of that station, delete its file "
            + "lab-station-key to register it as a station of its own");
    }
    // pg_try_advisory_lock returns at once rather than waiting. The session-level lock stays held
    // until the connection closes, and its key pairs a hash of a fixed text with the station id,
    // so only two claims of the same station collide.
    auto locked = connection.exec("select pg_try_advisory_lock(hashtext('vamodesk station'), $1::integer)",
                                  {std::to_string(id)});
    // PostgreSQL writes a boolean result as the text "t" or "f".
    if (locked.text(0, 0) != "t") {
        throw StationConflict("another labsync is mirroring the station at " + origin + " into the "
                              + connection.target() + " already");
    }
    // This update runs on every claim, so edits to the settings file reach the lab the next time
    // the mirror starts.
    connection.exec(
        "update stations set unit_id = $2, unit_name = $3, machine_serial = $4, machine_number = $5, "
        "machine_name = $6 where id = $1",
        {std::to_string(id), identity.unitId, identity.unitName, identity.machineSerial,
         identity.machineNumber, identity.machineName});
    return id;
}

} // namespace vamo::lab
