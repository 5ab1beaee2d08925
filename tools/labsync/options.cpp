/*
 * Turns the command-line arguments into Options, then resolves the station folder and the
 * connection string, falling back to the environment variable and to the station's stored [lab]
 * setting. Every input that cannot be used throws a UsageError whose message names the option or
 * the setting, and main turns that into exit status 2.
 */
#include "tools/labsync/options.h"

#include "lab/lab_setting.h"
#include "platform/number_text.h"
#include "platform/station_folder.h"

#include <cstdlib>

namespace vamo::lab {

std::string usageText() {
    return "usage: labsync [--station DIR] [--db CONNECTION [--save-db]] [--once] [--init] [--interval MS]\n"
           "Mirrors the station's group files, Normal.mdb and history into the lab's PostgreSQL database,\n"
           "checking the records against the history.\n"
           "  --station DIR    the station folder (default: $VAMODESK_STATION)\n"
           "  --db CONNECTION  a libpq connection string (default: key database of section [lab] in\n"
           "                   the station's sys_set.ini)\n"
           "  --save-db        write the --db connection string into the station's settings, so that\n"
           "                   the station's record browser and later runs use it\n"
           "  --once           one pass, then end (exit status 0 when it completed)\n"
           "  --init           create the lab tables when the database has none (or add those of a\n"
           "                   newer version), then end\n"
           "  --interval MS    time between passes when running on (default 2000)\n";
}

Options parseOptions(const std::vector<std::string_view>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // value() consumes the following argument by advancing i, so the loop does not read it
        // again as an option. On the last argument it throws instead: a lone "--db" gives "--db
        // needs a value".
        const auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size()) {
                throw UsageError(std::string(argument) + " needs a value");
            }
            return std::string(arguments[++i]);
        };
        // An option given twice keeps its later value. Any argument that is not one of these,
        // positional ones included, is refused.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--station") {
            options.station = value();
        } else if (argument == "--db") {
            options.database = value();
        } else if (argument == "--save-db") {
            options.saveDatabase = true;
        } else if (argument == "--once") {
            options.once = true;
        } else if (argument == "--init") {
            options.init = true;
        } else if (argument == "--interval") {
            const std::string text = value();
            const auto ms = platform::parseInteger(text);
            // Accepts 10 to 3600000 ms, one hour at most. Input such as "5" or "abc" is refused,
            // with the text quoted in the message.
            if (!ms || *ms < 10 || *ms > 3'600'000) {
                throw UsageError("--interval takes milliseconds from 10 to 3600000, not '" + text + "'");
            }
            options.intervalMs = *ms;
        } else {
            throw UsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    // This is checked after the loop, so --save-db may come before or after --db.
    if (options.saveDatabase && !options.database) {
        throw UsageError("--save-db needs --db");
    }
    return options;
}

std::filesystem::path stationFolder(const Options& options) {
    if (options.station) {
        return *options.station;
    }
    const char* variable = std::getenv(platform::stationFolderVariable);
    // A variable that is set but empty counts as unset.
    if (variable != nullptr && *variable != '\0') {
        return variable;
    }
    throw UsageError("no station folder: give --station DIR or set VAMODESK_STATION");
}

std::string labConnectionString(const std::filesystem::path& stationFolder,
                                const std::optional<std::string>& given) {
    // An empty --db "" falls back to the stored setting rather than being used as is.
    if (given && !given->empty()) {
        return *given;
    }
    const std::string stored = labDatabaseSetting(stationFolder);
    // An empty stored setting means none is stored.
    if (stored.empty()) {
        throw UsageError("no lab database: set key database in section [lab] of "
                         + stationSettingsFile(stationFolder).string()
                         + " to a connection string (for example host=labserver dbname=lab user=station), "
                           "or give --db");
    }
    return stored;
}

} // namespace vamo::lab
