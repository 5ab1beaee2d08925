#pragma once

#include "host/methods/method_catalogue.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::reports {

// One line of a report heading: a label and its value, twice side by side.
struct HeadingRow {
    std::int64_t id = 0; // ID in the heading table
    std::string name1;
    std::string text1;
    std::string name2;
    std::string text2;

    bool operator==(const HeadingRow&) const = default;
};

// The title (bt_name) and the standard line (jcyj_name) of a report.
struct HeadingTitles {
    std::string title;
    std::string standard;

    bool operator==(const HeadingTitles&) const = default;
};

// What a report prints as its heading.
struct ReportHeadings {
    HeadingTitles titles;
    std::vector<HeadingRow> rows;
};

inline constexpr std::string_view noTitleText = "无表头";
inline constexpr std::string_view noStandardText = "无";

// The heading database print/print_tab.mdb as the report reads it: title and standard line from the
// first row of T_bt ("无表头" and "无" when the file or the table is missing) and the heading rows of T
// ("Select T1.* From T AS T1"; none when the file or the table is missing). Never creates anything.
ReportHeadings readReportHeadings(const std::filesystem::path& headingDatabase, std::string_view table);

// The heading editor's data: print/print_tab.mdb with the heading table T of one method and its title
// table T_bt. Every operation opens the file and closes it again.
class HeadingStore {
public:
    HeadingStore(std::filesystem::path stationFolder, const methods::TestMethod& method);

    // Opening the editor: the file (with table print_table_name) when missing, then T_bt and T when
    // missing.
    void prepare();

    // The first row of T_bt; empty texts when it has none.
    HeadingTitles titles() const;
    // 确认: T_bt holds exactly one row with these texts afterwards.
    void confirm(const HeadingTitles& titles);

    std::vector<HeadingRow> rows() const;
    // A row with id 0 is appended (its new id is returned); any other is updated.
    std::int64_t store(const HeadingRow& row);
    void remove(std::int64_t id);

    // The title, the standard line and every heading row in one text, to tell an edit by ("标题 | 依据 |
    // 名称1=内容1, 名称2=内容2; ...").
    std::string summary() const;

    const std::filesystem::path& path() const { return path_; }
    std::string titleTable() const { return table_ + "_bt"; }
    const std::string& table() const { return table_; }

private:
    std::filesystem::path stationFolder_;
    std::filesystem::path path_;
    std::string table_;
};

} // namespace vamo::reports
