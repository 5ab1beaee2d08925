#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::records {

// What the browser needs of one group record file: whether it has a test_set table and the values of
// the keys of gridKeys(), in that order ("" for a key it does not hold). A key's value is the `str` of
// the first test_set row with that `name`.
struct GroupSummary {
    bool hasTestSet = false;
    std::vector<std::string> values;

    const std::string& value(std::string_view key) const;
    friend bool operator==(const GroupSummary&, const GroupSummary&) = default;
};

// Reads the summary of the database file at `path`. Throws storage::DatabaseError when the file cannot
// be opened as a database or read.
GroupSummary readGroupSummary(const std::filesystem::path& path);

} // namespace vamo::records
