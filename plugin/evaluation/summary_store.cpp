/*
 * Builds and writes the per-group summary table test_result. The create statement fixes the
 * columns. An insert binds every value as text under its named column. A replace deletes the
 * group's earlier rows before inserting the new one. Column names are spliced into the statement
 * text, while the values are always bound as parameters.
 */
#include "plugin/evaluation/summary_store.h"

#include "plugin/frame/normal_database.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace vamo::evaluation {

std::string createSummaryTable() {
    std::string statement = "Create Table test_result(ID int IDENTITY(1,1) PRIMARY KEY,";
    for (const char* column : {"wbbh", "synx", "sjpz", "qddj", "sjgg"}) {
        statement += std::string(column) + " Text(100),";
    }
    for (const char* column : {"speed", "numb", "kj", "mj", "xzxs"}) {
        statement += std::string(column) + " Text(10),";
    }
    // Twenty-four pairs of specimen columns, zhz1/qdz1 through zhz24/qdz24, matching the 24
    // specimens a group can hold.
    for (int i = 1; i <= 24; ++i) {
        statement += "zhz" + std::to_string(i) + " Text(10),";
        statement += "qdz" + std::to_string(i) + " Text(10),";
    }
    statement += "yxlz Text(10),yxqd Text(10),lq Text(10),date_time Text(30),sjwj Text(255),"
                 "end_flag Text(10),read_flag Text(10))";
    return statement;
}

storage::Database openSummaryDatabase(const std::filesystem::path& stationFolder) {
    return plugin::openNormalDatabase(stationFolder, stationFolder / "output" / "Normal.mdb",
                                      createSummaryTable());
}

void insertSummaryRow(storage::Database& summary, const std::vector<SummaryValue>& values) {
    std::string columns;
    std::string placeholders;
    std::vector<std::string> texts;
    for (const auto& value : values) {
        // Separators go only between entries, so the column list and the placeholder list keep the
        // same length and order.
        if (!columns.empty()) {
            columns += ",";
            placeholders += ",";
        }
        columns += value.column;
        placeholders += "?";
        texts.push_back(value.text);
    }
    summary.execute("insert into test_result(" + columns + ") values(" + placeholders + ")", texts);
}

void replaceSummaryRow(storage::Database& summary, const std::vector<SummaryValue>& values) {
    // The first sjwj entry names the group whose rows are removed.
    const auto group = std::ranges::find(values, std::string_view(summaryGroupColumn), &SummaryValue::column);
    if (group == values.end()) {
        throw std::invalid_argument("a summary row without its group file cannot replace the group's row");
    }
    // Two separate statements. The delete runs first, so the inserted row becomes the group's only
    // row.
    summary.execute("delete from test_result where " + std::string(summaryGroupColumn) + "=?", {group->text});
    insertSummaryRow(summary, values);
}

} // namespace vamo::evaluation
