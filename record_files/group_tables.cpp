/*
 * Reads a group file's stored values: the name/str pairs of its test_set table, the peak and
 * strength from one specimen's result<n> table, and the sorted specimen numbers found among the
 * table names. specimenNumbers yields exactly the n whose result<n> table exists, and
 * readSpecimenResult returns an empty optional for any other n.
 */
#include "record_files/group_tables.h"

#include "platform/number_text.h"
#include "storage/query.h"

#include <algorithm>

namespace vamo::record_files {
namespace {

constexpr std::string_view resultTablePrefix = "result";

} // namespace

const std::string& TestSetValues::value(std::string_view key) const {
    // A missing key returns a reference to this static string, so the reference stays valid after
    // the call.
    static const std::string none;
    const auto found = values_.find(std::string(key));
    return found != values_.end() ? found->second : none;
}

TestSetValues readTestSetValues(storage::Database& groupFile) {
    TestSetValues values;
    std::optional<storage::Query> rows;
    try {
        rows.emplace(groupFile, "Select name,str from test_set");
    } catch (const storage::DatabaseError&) {
        // Most files have the table: it is looked for only when the query fails.
        if (!groupFile.hasTable("test_set")) {
            // A missing table yields values without hasTable_ set; any other query failure is
            // rethrown.
            return values;
        }
        throw;
    }
    values.hasTable_ = true;
    for (; !rows->eof(); rows->next()) {
        // try_emplace keeps the first row for a repeated name and ignores later rows with that
        // name.
        values.values_.try_emplace(rows->field("name"), rows->field("str"));
    }
    return values;
}

std::optional<SpecimenResult> readSpecimenResult(storage::Database& groupFile, int specimen) {
    const std::string table = std::string(resultTablePrefix) + std::to_string(specimen);
    if (!groupFile.hasTable(table)) {
        return std::nullopt;
    }
    SpecimenResult result;
    bool peakFound = false;
    bool strengthFound = false;
    storage::Query rows(groupFile, "Select result_name,str from " + table);
    for (; !rows.eof(); rows.next()) {
        const std::string name = rows.field("result_name");
        // Only the first 峰值 row and the first 强度 row count; if one is missing, that member keeps
        // whatever SpecimenResult sets by default.
        if (name == "峰值" && !peakFound) {
            result.peak = rows.field("str");
            peakFound = true;
        } else if (name == "强度" && !strengthFound) {
            result.strength = rows.field("str");
            strengthFound = true;
        }
    }
    return result;
}

std::vector<int> specimenNumbers(const storage::Database& groupFile) {
    std::vector<int> numbers;
    for (const std::string& table : groupFile.tableNames()) {
        // The length test also keeps the suffix non-empty, so suffix.front() below is never read
        // on an empty view.
        if (table.size() <= resultTablePrefix.size() || !table.starts_with(resultTablePrefix)) {
            continue;
        }
        // result<n>: digits only, without a leading zero.
        const std::string_view suffix = std::string_view(table).substr(resultTablePrefix.size());
        const bool digitsOnly =
            std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; });
        // For example, result2, result10, result02 and result0 give [2, 10] after sorting, because
        // the last two fail the leading-zero test; a suffix that parseInteger cannot read also
        // yields nothing.
        const auto number =
            digitsOnly && suffix.front() != '0' ? platform::parseInteger(suffix) : std::nullopt;
        if (number && *number > 0) {
            numbers.push_back(*number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace vamo::record_files
