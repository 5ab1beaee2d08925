#pragma once

#include "lab/pg.h"

#include <filesystem>
#include <string>

// Which station a folder is, and its row in the lab database.
namespace vamo::lab {

// The station's key file, made by its first mirror and kept across restarts.
std::filesystem::path stationKeyFile(const std::filesystem::path& stationFolder);

struct StationIdentity {
    std::string key;
    // The machine and folder (machine id, else host name, ":" the folder's full path).
    std::string origin;
    // From shangchuan/pz_set.ini, section peizhi_set.
    std::string unitId; // dwid
    std::string unitName; // dwmc
    std::string machineSerial; // ccbh
    std::string machineNumber; // sbbh
    std::string machineName; // sbmc
};

// Reads the identity of the station folder, making its key file when it has none. Throws
// platform::FileError when the key file cannot be read or made.
StationIdentity readStationIdentity(const std::filesystem::path& stationFolder);

// Another station folder already uses this key, or another labsync mirrors this station now.
class StationConflict : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Finds the station and returns its id; refreshes its pz_set.ini data. A station's role gets the station
// the administrator registered for it, whose key and origin its first mirror sets; an administrative
// connection registers the station by its key. Takes the station's lock for the life of the connection,
// so that no second labsync mirrors it at once. Throws StationConflict, LabAccessRefused (a role that is
// no station's), and LabDatabaseError.
long long claimStation(PgConnection& connection, const StationIdentity& identity);

} // namespace vamo::lab
