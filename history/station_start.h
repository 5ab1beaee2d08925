#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vamo::history {

// What the start of the station program found.
struct StartReport {
    bool started = false; // the history was made now (entry history-started)
    std::vector<std::string> adopted; // group files the history did not know, adopted now
    std::vector<std::string> completed; // group files whose last change's entries were appended now
    std::vector<std::string> warnings; // files changed or deleted outside the program, unreadable ones
};

// At the start of the station program: an absent history begins with history-started; every group file
// in output/ that no entry names is adopted (group-adopted, with its content hash and specimen hashes),
// so that an existing station begins with a whole history. A group file whose content no longer matches
// its last entry, one gone without a deletion, and one the history has deleted are warnings, never
// adopted. The entries a group file's last change left pending (the program ended before it appended
// them) are appended. A file is read again only when it changed since the last start looked at it (its size,
// times and identity, kept in output/.vamodesk-history-checked); `vamodesk --verify` reads every file.
StartReport startStationHistory(const std::filesystem::path& stationFolder, const std::string& version);

} // namespace vamo::history
