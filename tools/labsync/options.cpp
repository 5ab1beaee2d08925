#include "tools/labsync/options.h"

#include "lab/lab_setting.h"
#include "platform/number_text.h"
#include "platform/station_folder.h"

#include <cstdlib>

namespace vamo::lab {

std::string usageText() {
    return "usage: labsync [--station DIR] [--db CONNECTION [--save-db]] [--once] [--interval MS]\n"
           "       labsync [--station DIR] --save-reader CONNECTION\n"
           "       labsync --db CONNECTION --init | --add-station NAME [--station-key KEY] [--certificate]\n"
           "                               | --add-reader NAME [--certificate]\n"
           "Mirrors the station's group files, Normal.mdb and history into the lab's PostgreSQL database,\n"
           "checking the records against the history.\n"
           "  --station DIR    the station folder (default: $VAMODESK_STATION)\n"
           "  --db CONNECTION  a libpq connection string (default: key database of section [lab] in\n"
           "                   the station's sys_set.ini); never with a password: the password\n"
           "                   stands in a passfile (~/.pgpass or passfile=PATH, mode 0600) or a\n"
           "                   service (service=NAME); over the network with sslmode=verify-full\n"
           "  --save-db        write the --db connection string into the station's settings\n"
           "  --save-reader CONNECTION  write the record browser's connection (a reader's role) into\n"
           "                   the station's settings (key reader of section [lab]), then end\n"
           "  --once           one pass, then end (exit status 0 when it completed)\n"
           "  --interval MS    time between passes when running on (default 2000)\n"
           "The lab's administrator, connected as a role that may create roles and owns the database:\n"
           "  --init           create the lab's roles and tables, or bring an earlier lab database to\n"
           "                   this version (its roles, the history tables; every row kept), then end\n"
           "  --add-station NAME  create the login role NAME of a station, which writes only its own\n"
           "                   station's rows, register the station as NAME and print how it connects\n"
           "  --station-key KEY   with --add-station: the station already mirrored with this key\n"
           "                   (its folder's lab-station-key) becomes NAME's, records and all\n"
           "  --add-reader NAME   create the login role NAME of a reader (record browsers, the lab's\n"
           "                   page), which only reads, and print how it connects\n"
           "  --certificate    the new role logs in with a client certificate (CN=NAME), no password\n";
}

Options parseOptions(const std::vector<std::string_view>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size()) {
                throw UsageError(std::string(argument) + " needs a value");
            }
            return std::string(arguments[++i]);
        };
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
        } else if (argument == "--save-reader") {
            options.saveReader = value();
        } else if (argument == "--add-station") {
            options.addStation = value();
        } else if (argument == "--station-key") {
            options.stationKey = value();
        } else if (argument == "--add-reader") {
            options.addReader = value();
        } else if (argument == "--certificate") {
            options.certificate = true;
        } else if (argument == "--interval") {
            const std::string text = value();
            const auto ms = platform::parseInteger(text);
            if (!ms || *ms < 10 || *ms > 3'600'000) {
                throw UsageError("--interval takes milliseconds from 10 to 3600000, not '" + text + "'");
            }
            options.intervalMs = *ms;
        } else {
            throw UsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    if (options.saveDatabase && !options.database) {
        throw UsageError("--save-db needs --db");
    }
    if ((options.init ? 1 : 0) + (options.addStation ? 1 : 0) + (options.addReader ? 1 : 0) > 1) {
        throw UsageError("give one of --init, --add-station and --add-reader at a time");
    }
    if (options.administers() && (!options.database || options.saveDatabase || options.saveReader)) {
        throw UsageError("--init, --add-station and --add-reader need --db, naming the lab database as its "
                         "administrator, and save no settings");
    }
    if (options.stationKey && !options.addStation) {
        throw UsageError("--station-key goes with --add-station");
    }
    if (options.certificate && !options.addStation && !options.addReader) {
        throw UsageError("--certificate goes with --add-station or --add-reader");
    }
    return options;
}

std::filesystem::path stationFolder(const Options& options) {
    if (options.station) {
        return *options.station;
    }
    const char* variable = std::getenv(platform::stationFolderVariable);
    if (variable != nullptr && *variable != '\0') {
        return variable;
    }
    throw UsageError("no station folder: give --station DIR or set VAMODESK_STATION");
}

std::string labConnectionString(const std::filesystem::path& stationFolder,
                                const std::optional<std::string>& given) {
    if (given && !given->empty()) {
        return *given;
    }
    const std::string stored = labDatabaseSetting(stationFolder);
    if (stored.empty()) {
        throw UsageError("no lab database: set key database in section [lab] of "
                         + stationSettingsFile(stationFolder).string()
                         + " to a connection string (for example host=labserver dbname=lab user=north "
                           "sslmode=verify-full sslrootcert=/etc/vamodesk/lab-ca.crt), or give --db");
    }
    return stored;
}

} // namespace vamo::lab
