/*
 * Turns the command line into WebOptions and chooses the lab database's connection string.
 * parseWebOptions walks the arguments once, using a lambda that consumes the following argument as
 * an option's value. Combinations are checked only after the whole walk. parseListenAddress splits
 * a --listen value into host and port. webConnectionString takes --db, or else reads the [lab]
 * setting of a station folder, and passes either through lab::checkConnectionSetting. Every misuse
 * ends in a UsageError whose message names the option.
 */
#include "tools/labweb/web_options.h"

#include "lab/connection_setting.h"
#include "lab/lab_setting.h"
#include "platform/number_text.h"
#include "platform/station_folder.h"

#include <cstdlib>

namespace vamo::labweb {

std::string webUsageText() {
    return "usage: labweb [--listen ADDR:PORT] [--db CONNECTION | --station DIR] [--online-within SECONDS]\n"
           "       labweb --db CONNECTION --add-user NAME | --remove-user NAME | --add-role NAME "
           "[--certificate]\n"
           "The lab's web page over the lab database: every station's state and records, read-only.\n"
           "  --listen ADDR:PORT     where to serve (default 127.0.0.1:8080; port 0: any free port)\n"
           "  --db CONNECTION        a libpq connection string of the lab database, without a password (a\n"
           "                         passfile holds it): the page reads with a role of the lab page;\n"
           "                         --add-user, --remove-user and --add-role need the lab administrator's\n"
           "  --station DIR          take the connection string from the [lab] setting of this station\n"
           "                         folder (default: $VAMODESK_STATION), as the record browser does\n"
           "  --online-within SECONDS a station is online when its labsync completed a pass within this\n"
           "                         time (default 30)\n"
           "  --add-user NAME        add a user of the page, or give one a new password; the password is\n"
           "                         asked on the terminal, or read as the first line of standard input\n"
           "  --remove-user NAME     remove a user of the page\n"
           "  --add-role NAME        create the login role NAME the page reads the lab database with (a\n"
           "                         reader that may also read the page's users); prints how it connects\n"
           "  --certificate          the new role logs in with a client certificate (CN=NAME), no password\n";
}

std::pair<std::string, int> parseListenAddress(std::string_view text) {
    // The last colon separates the port, so the colons of an IPv6 address stay in the host part. A
    // colon at position 0 (":8080") means no host.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        throw UsageError("--listen takes ADDR:PORT (for example 127.0.0.1:8080), not '" + std::string(text)
                         + "'");
    }
    std::string host(text.substr(0, colon));
    // The host cannot be empty here. "[::1]" becomes "::1", while "[" and "[]" are refused.
    if (host.front() == '[') {
        if (host.back() != ']' || host.size() < 3) {
            throw UsageError("--listen takes [IPv6]:PORT for an IPv6 address, not '" + std::string(text)
                             + "'");
        }
        host = host.substr(1, host.size() - 2);
    }
    const std::string_view portText = text.substr(colon + 1);
    const auto port = platform::parseInteger(portText);
    // The digit test refuses any sign, space or other character, whatever parseInteger accepts; 0
    // stays allowed for any free port.
    if (!port || *port < 0 || *port > 65535
        || portText.find_first_not_of("0123456789") != std::string_view::npos) {
        throw UsageError("--listen takes a port from 0 to 65535, not '" + std::string(portText) + "'");
    }
    return {host, *port};
}

WebOptions parseWebOptions(const std::vector<std::string_view>& arguments) {
    WebOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // The lambda advances `i`, so the loop does not read the value again. A trailing "--db"
        // fails with "--db needs a value". The next argument is taken as the value even if it
        // starts with "--".
        const auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size()) {
                throw UsageError(std::string(argument) + " needs a value");
            }
            return std::string(arguments[++i]);
        };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--listen") {
            // A repeated option overwrites the earlier one, so the last one given wins.
            std::tie(options.host, options.port) = parseListenAddress(value());
        } else if (argument == "--db") {
            options.database = value();
        } else if (argument == "--station") {
            options.station = value();
        } else if (argument == "--add-user") {
            options.addUser = value();
        } else if (argument == "--remove-user") {
            options.removeUser = value();
        } else if (argument == "--add-role") {
            options.addRole = value();
        } else if (argument == "--certificate") {
            options.certificate = true;
        } else if (argument == "--online-within") {
            const std::string text = value();
            const auto seconds = platform::parseInteger(text);
            if (!seconds || *seconds < 1 || *seconds > 86400) {
                throw UsageError("--online-within takes seconds from 1 to 86400, not '" + text + "'");
            }
            options.onlineWithinSeconds = *seconds;
        } else {
            throw UsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    // At most one of the three administrative actions per run; each optional counts once when set.
    if ((options.addUser ? 1 : 0) + (options.removeUser ? 1 : 0) + (options.addRole ? 1 : 0) > 1) {
        throw UsageError("give one of --add-user, --remove-user and --add-role at a time");
    }
    // The administrative actions need --db explicitly, so a --station setting is not enough for
    // them.
    if ((options.addUser || options.removeUser || options.addRole) && !options.database) {
        throw UsageError("--add-user, --remove-user and --add-role need --db, naming the lab database as its "
                         "administrator");
    }
    if (options.certificate && !options.addRole) {
        throw UsageError("--certificate goes with --add-role");
    }
    // Checked after the loop, so the order of the two options does not matter.
    if (options.database && options.station) {
        throw UsageError("--db and --station cannot be given together");
    }
    return options;
}

std::string webConnectionString(const WebOptions& options) {
    // An empty --db value is treated as not given, and the station folder is used instead.
    if (options.database && !options.database->empty()) {
        lab::checkConnectionSetting(*options.database);
        return *options.database;
    }
    std::filesystem::path station;
    if (options.station) {
        station = *options.station;
    } else if (const char* variable = std::getenv(platform::stationFolderVariable);
               variable != nullptr && *variable != '\0') {
        station = variable;
    } else {
        throw UsageError(
            "no lab database: give --db CONNECTION, or --station DIR of a station whose settings "
            "name it");
    }
    const std::string stored = lab::labReaderSetting(station);
    // An empty result means neither key of the [lab] section is set.
    if (stored.empty()) {
        throw UsageError("no lab database: " + lab::stationSettingsFile(station).string()
                         + " has no key reader or database in section [lab]; give --db CONNECTION");
    }
    // The stored setting passes the same check as a string given with --db.
    lab::checkConnectionSetting(stored);
    return stored;
}

} // namespace vamo::labweb
