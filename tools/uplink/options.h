#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::uplink {

// A command line that cannot be used; the message says which option and why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    bool help = false;
    std::optional<std::filesystem::path> folder; // the upload folder; the program's own when not given
    std::optional<std::filesystem::path> output; // <folder>/uplink-sent.jsonl when not given
    int intervalMs = 500;
    bool once = false;
};

// Parses the arguments after the program name. Throws UsageError.
Options parseOptions(const std::vector<std::string_view>& arguments);

// The text of --help.
std::string usageText();

} // namespace vamo::uplink
