#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::lab {

// A command line that cannot be used; the message says which option and why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    bool help = false;
    std::optional<std::filesystem::path> station; // VAMODESK_STATION when not given
    std::optional<std::string> database; // the [lab] setting of the station when not given
    bool once = false;
    bool init = false;
    bool saveDatabase = false; // write --db into the station's settings
    std::optional<std::string> saveReader; // the record browser's connection to write into the settings
    std::optional<std::string> addStation; // the login role of a station to create
    std::optional<std::string> stationKey; // with addStation: the station mirrored with this key becomes its
    std::optional<std::string> addReader; // the login role of a reader to create
    bool certificate = false; // the new role logs in with a client certificate, without a password
    int intervalMs = 2000;

    // --init, --add-station or --add-reader: the lab administrator's commands, which need no station.
    bool administers() const { return init || addStation || addReader; }
};

// Parses the arguments after the program name. Throws UsageError.
Options parseOptions(const std::vector<std::string_view>& arguments);

std::string usageText();

// The station folder: --station, else the environment variable VAMODESK_STATION. Throws UsageError.
std::filesystem::path stationFolder(const Options& options);

// The connection string: `given` when set, else the station's [lab] database. Throws UsageError saying
// where to set it when neither has one.
std::string labConnectionString(const std::filesystem::path& stationFolder,
                                const std::optional<std::string>& given);

} // namespace vamo::lab
