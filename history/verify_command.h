#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// vamodesk --verify [--station DIR] [--code CODE]: the check of a station from the command line, without
// login, serial port or display.
namespace vamo::history {

// Whether the arguments (without the program's name) ask for the check.
bool isVerifyCommand(const std::vector<std::string>& arguments);

// Checks the station and writes one line per finding to `out`, the summary last; with --code CODE, finds
// the group whose check code CODE is (the first 12 hex digits of its content hash, any case, a prefix of
// at least 8 accepted) and says whether its record still matches. Returns 0 when the station is intact
// (the record matches), 1 when not, 2 for wrong arguments (a message on `err`).
int runVerifyCommand(const std::vector<std::string>& arguments, const std::filesystem::path& stationFolder,
                     std::ostream& out, std::ostream& err);

} // namespace vamo::history
