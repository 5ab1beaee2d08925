/*
 * Inspects a libpq connection string before use. checkConnectionSetting throws LabSettingRefused
 * for a setting it refuses, and describeTarget reduces a setting to a short text naming only its
 * database, host, port or service. Both parse through parsedOptions, a map of the keywords that
 * have values. The checks run in this order: a setting libpq cannot parse, then a password, then
 * the passfile's owner and mode, and last the transport, where only socket settings skip the TLS
 * rule.
 */
#include "lab/connection_setting.h"

#include "lab/pg.h"

#include <libpq-fe.h>
#include <map>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vamo::lab {
namespace {

constexpr const char* tlsAdvice =
    "a lab database over the network is reached only with TLS and the server's certificate verified: add "
    "sslmode=verify-full and the lab's CA certificate (sslrootcert=PATH, or ~/.postgresql/root.crt of the "
    "user that connects)";

// The options a setting gives, by keyword; none when libpq does not understand it. libpq's own reason is
// not kept: it may quote the setting, password included.
std::optional<std::map<std::string, std::string>> parsedOptions(const std::string& connectionString) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.c_str(), &error);
    if (options == nullptr) {
        PQfreemem(error);
        return std::nullopt;
    }
    std::map<std::string, std::string> given;
    // The array ends with a null keyword, and keywords without a value are left out of the map.
    for (auto* option = options; option->keyword != nullptr; ++option) {
        if (option->val != nullptr) {
            given.emplace(option->keyword, option->val);
        }
    }
    PQconninfoFree(options);
    return given;
}

std::string valueOf(const std::map<std::string, std::string>& options, const char* keyword) {
    const auto found = options.find(keyword);
    return found != options.end() ? found->second : std::string();
}

// Whether the setting names hosts and every one is a local socket (a folder, or an abstract socket with
// '@'). Without a host the host is not known here (a service or the environment may give one).
bool onlyLocalSockets(const std::map<std::string, std::string>& options) {
    const std::string hosts = valueOf(options, "host");
    // Any hostaddr counts as a network target, whatever host says.
    if (!valueOf(options, "hostaddr").empty() || hosts.empty()) {
        return false;
    }
    std::string_view rest = hosts;
    while (true) {
        const auto comma = rest.find(',');
        const std::string_view host = rest.substr(0, comma);
        // Each comma-separated entry must start with '/' or '@', and an empty entry such as the
        // one after "/tmp," is let through; "/run/pg,db1" stops at db1 and returns false.
        if (!host.empty() && host.front() != '/' && host.front() != '@') {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        rest.remove_prefix(comma + 1);
    }
}

bool namesAHost(const std::map<std::string, std::string>& options) {
    return !valueOf(options, "host").empty() || !valueOf(options, "hostaddr").empty();
}

const std::string notUnderstood =
    "the lab database's connection setting is not understood: check its keywords, '=' signs and quotes "
    "(for example host=labserver dbname=lab user=north sslmode=verify-full "
    "sslrootcert=/etc/vamodesk/lab-ca.crt)";

void checkPassfile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        throw LabSettingRefused("the passfile " + path + " named by the lab database's connection setting "
                                + "does not exist (or cannot be reached)");
    }
    // Only a regular file owned by the effective user with no group or other bits passes: mode
    // 0640 gives 040 under the 077 mask and is refused, while 0600 gives 0.
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        throw LabSettingRefused("the passfile " + path
                                + " must be a file of the user that connects, readable by that user alone "
                                  "(chown that user and chmod 600 "
                                + path + ")");
    }
}

} // namespace

void checkConnectionSetting(const std::string& connectionString) {
    const auto options = parsedOptions(connectionString);
    if (!options) {
        throw LabSettingRefused(notUnderstood);
    }
    // An empty password= passes, because valueOf cannot tell it apart from an absent one.
    if (!valueOf(*options, "password").empty()) {
        throw LabSettingRefused(
            "the lab database's connection setting names a password: there every local account can read "
            "it (in the settings file, or in the process list for --db). Give the password in a passfile "
            "of the user that connects (~/.pgpass, or passfile=PATH, mode 0600) or in a service "
            "(service=NAME in ~/.pg_service.conf), and leave password= out");
    }
    if (const std::string passfile = valueOf(*options, "passfile"); !passfile.empty()) {
        checkPassfile(passfile);
    }
    if (onlyLocalSockets(*options)) {
        return;
    }
    const std::string mode = valueOf(*options, "sslmode");
    // A setting with neither host nor sslmode passes, since its target may come from a service or
    // the environment. Any other sslmode is refused even then: host=lab sslmode=require fails, and
    // service=lab passes.
    if (mode != "verify-full" && (namesAHost(*options) || !mode.empty())) {
        throw LabSettingRefused("the connection to the " + describeTarget(connectionString) + " asks for "
                                + (mode.empty() ? std::string("no sslmode") : "sslmode=" + mode) + ": "
                                + tlsAdvice);
    }
}

std::string describeTarget(const std::string& connectionString) {
    const auto options = parsedOptions(connectionString);
    if (!options) {
        return "lab database (" + notUnderstood + ")";
    }
    const std::string database = valueOf(*options, "dbname");
    std::string host = valueOf(*options, "host");
    if (host.empty()) {
        host = valueOf(*options, "hostaddr");
    }
    const std::string port = valueOf(*options, "port");
    const std::string service = valueOf(*options, "service");
    // A service alone is named by its service, since its host and database are not known here; a
    // service together with a host or dbname is described by those.
    if (!service.empty() && host.empty() && database.empty()) {
        return "lab database of service " + service;
    }
    // For example, dbname=lab host=labserver port=5433 gives "lab database lab on labserver:5433",
    // and an empty setting gives "lab database (default) on the local socket".
    std::string text = "lab database " + (database.empty() ? std::string("(default)") : database) + " on "
                       + (host.empty() ? std::string("the local socket") : host);
    if (!port.empty()) {
        text += ":" + port;
    }
    return text;
}

} // namespace vamo::lab
