#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::labweb {

// A command line that cannot be used; the message says which option and why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WebOptions {
    bool help = false;
    std::string host = "127.0.0.1";
    int port = 8080; // 0: any free port (printed at the start)
    std::optional<std::filesystem::path> station; // whose [lab] setting names the database
    std::optional<std::string> database;
    std::optional<std::string> addUser;
    std::optional<std::string> removeUser;
    std::optional<std::string> addRole; // a login role of the page (the administrator's work)
    bool certificate = false; // the new role logs in with a client certificate
    int onlineWithinSeconds = 30; // a station whose last pass is older is shown offline
};

// Parses the arguments after the program name. Throws UsageError.
WebOptions parseWebOptions(const std::vector<std::string_view>& arguments);

std::string webUsageText();

// "ADDR:PORT" or "[IPv6]:PORT" into host and port. Throws UsageError.
std::pair<std::string, int> parseListenAddress(std::string_view text);

// The connection string: --db, else the record browser's [lab] setting of the station folder (--station,
// else VAMODESK_STATION: key reader, else database). Throws UsageError saying where to set it, and
// lab::LabSettingRefused for a setting that may not be used (a password in it, TCP without TLS).
std::string webConnectionString(const WebOptions& options);

} // namespace vamo::labweb
