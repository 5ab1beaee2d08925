/*
 * Reads a group file's test_set into a GroupSummary that holds one value per grid key, and finds
 * values again by key.
 */
#include "host/records/group_summary.h"

#include "host/records/browser_columns.h"
#include "record_files/group_tables.h"

#include <algorithm>

namespace vamo::records {

const std::string& GroupSummary::value(std::string_view key) const {
    static const std::string none;
    const auto& keys = gridKeys();
    // A key's position in gridKeys() is its index in values. An unknown key, or a values vector
    // shorter than the keys, gives the shared empty string.
    const auto found = std::find(keys.begin(), keys.end(), key);
    const auto index = static_cast<std::size_t>(found - keys.begin());
    return found != keys.end() && index < values.size() ? values[index] : none;
}

GroupSummary readGroupSummary(const std::filesystem::path& path) {
    auto database = storage::Database::open(path.string());
    const record_files::TestSetValues testSet = record_files::readTestSetValues(database);
    GroupSummary summary;
    summary.hasTestSet = testSet.hasTable();
    for (const auto key : gridKeys()) {
        summary.values.emplace_back(testSet.value(key));
    }
    return summary;
}

} // namespace vamo::records
