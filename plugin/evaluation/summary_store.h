#pragma once

#include "storage/database.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace vamo::evaluation {

// output/Normal.mdb below the station folder: made from the password templates (db/temp_normal1.mdb,
// else db/temp_normal2.mdb) with its table test_result when missing, then opened.
storage::Database openSummaryDatabase(const std::filesystem::path& stationFolder);

// The creating statement of test_result.
std::string createSummaryTable();

// One group's summary row. Every value goes in as a bound text, the fixed numbers of some methods
// (100, 1.0, 1, 0) too, so that the stored text is exactly the one written.
struct SummaryValue {
    std::string column;
    std::string text;
};
void insertSummaryRow(storage::Database& summary, const std::vector<SummaryValue>& values);

// The column that names a summary row's group: its group record file ("<path>;").
inline constexpr const char* summaryGroupColumn = "sjwj";

// The group's summary row in place of every row of the same group (summaryGroupColumn, which `values`
// must hold), so that a group evaluated again has one row, the last one written.
void replaceSummaryRow(storage::Database& summary, const std::vector<SummaryValue>& values);

} // namespace vamo::evaluation
