// The record browser without its window: the query over the output folder, the filters, the list order,
// the record index, the deletes and the view of one group.
#include "host/methods/method_catalogue.h"
#include "host/records/browser_columns.h"
#include "host/records/deleted_groups.h"
#include "host/records/group_filter.h"
#include "host/records/group_view.h"
#include "host/records/record_browser.h"
#include "host/records/record_index.h"
#include "host/records/xlsx_export.h"
#include "platform/file_identity.h"
#include "platform/platform_error.h"
#include "storage/database.h"
#include "tests/host/records/group_files.h"
#include "tests/host/records/xlsx_sheet.h"
#include "tests/support/temp_station.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace vamo::records::testing {
namespace {

// Query callbacks that record what the query reports: each row listed, each file it could not
// read, and each examined count it asked about. proceed also lets a test stop the query at a
// chosen count.
struct RecordingEvents : QueryEvents {
    std::size_t stopBefore = SIZE_MAX; // entries examined before the query is stopped
    std::vector<std::size_t> listedRows;
    std::vector<std::string> unreadableFiles;
    std::vector<std::size_t> asked; // the counts proceed() was asked with, each once

    bool proceed(std::size_t examined) override {
        // A repeated count is recorded once, and each new count must equal the number of counts
        // seen so far, so they run 0, 1, 2 without a gap. With asked {0, 1}, a call with 1 is
        // ignored, a call with 2 is appended and a call with 3 fails the expectation.
        if (asked.empty() || asked.back() != examined) {
            EXPECT_EQ(examined, asked.size()) << "one entry after the other";
            asked.push_back(examined);
        }
        // Stops once the count reaches stopBefore. With stopBefore 4, the calls with 0 to 3 go on
        // and the call with 4 stops. The default SIZE_MAX never stops.
        return examined < stopBefore;
    }
    void listed(std::size_t row) override { listedRows.push_back(row); }
    // The second argument is ignored; only the file name is kept.
    void unreadable(const std::string& fileName, const std::string&) override {
        unreadableFiles.push_back(fileName);
    }
};

// Members are built in declaration order. So output is taken from station before browser uses it,
// and stationEvents exists before deletion is given it.
struct BrowserTest : ::testing::Test {
    vamo::testing::TempStation station;
    std::filesystem::path output = station / "output";
    RecordBrowser browser{output};
    RecordingEvents events;
    vamo::events::StationEvents stationEvents{station.folder()};
    GroupDeletion deletion{stationEvents};

    // 删除当前数据记录 of `row` for a reason; the row selected afterwards.
    std::optional<std::size_t> deleteRow(std::size_t row) {
        // Only the selection is kept from the outcome; the deleted count and the errors are
        // dropped here.
        return browser.deleteRow(row, deletion, "测试").select;
    }
    // Whether the group file went into the deleted folder (and nowhere else).
    bool movedAside(const std::string& name) const {
        // A file still in the output folder was not moved, whatever lies under deleted.
        if (std::filesystem::exists(output / name)) {
            return false;
        }
        // The search goes through every level below the deleted folder, so the file is found
        // wherever the deletion placed it there.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(output / "deleted")) {
            if (entry.path().filename() == name) {
                return true;
            }
        }
        return false;
    }

    void write(const std::string& name, const Rows& testSet, const Rows& specimens = {}) const {
        writeGroupFile(output / name, testSet, specimens);
    }
    QueryOutcome query(methods::MethodId method, const GroupFilter& filter) {
        // Resetting asked lets the order check in proceed start again at 0 for this query.
        events.asked.clear();
        // Clearing with the method first sets which method the following query and the headers
        // follow.
        browser.clear(method);
        return browser.query(filter, events);
    }
    // Collects cell `index` of every listed row, from top to bottom.
    std::vector<std::string> column(int index) const {
        std::vector<std::string> cells;
        for (std::size_t row = 0; row < browser.list().size(); ++row) {
            cells.push_back(browser.list().row(row)[static_cast<std::size_t>(index)]);
        }
        return cells;
    }
    std::vector<std::string> listedFiles() const { return column(gridFileNameColumn); }
};

// Only the digits at the end of the text count. Text that ends in no digit, or whose digits exceed
// 2147483647, reduces to 2147483647. "A-0012" gives 12, and "-5" gives 5 because the sign is no
// digit.
TEST(GroupFilterTest, GroupNumbersReduceToTheirTrailingDigitsAsA32BitNumber) {
    const std::vector<std::pair<std::string, std::int32_t>> cases{
        {"1", 1},
        {"A-0012", 12},
        {"2012031200001", 2147483647}, // thirteen digits do not fit
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"000000000000012", 12},
        {"", 2147483647},
        {"abc", 2147483647},
        {"12a", 2147483647},
        {"甲3", 3},
        {"3组", 2147483647},
        {"-5", 5},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(trailingGroupNumber(text), expected) << text;
    }
}

// A stored date must be a plain digit string; any other text, an empty one or one too large gives
// 0. shownDate adds hyphens only to exactly eight digits. gridDateNumber reads year-month-day with
// one- or two-digit parts and checks the calendar, so 2012-02-29 is accepted and 2011-02-29 is
// not.
TEST(GroupFilterTest, StoredDatesAndTheirDisplay) {
    EXPECT_EQ(storedDateNumber("20120312"), 20120312);
    EXPECT_EQ(storedDateNumber("2012-03-12"), 0);
    EXPECT_EQ(storedDateNumber(""), 0);
    EXPECT_EQ(storedDateNumber("99999999999999999999"), 0);
    const std::vector<std::pair<std::string, std::string>> shown{
        {"20120312", "2012-03-12"}, {"2012031", "2012031"}, {"2012o312", "2012o312"}, {"", ""}};
    for (const auto& [stored, expected] : shown) {
        EXPECT_EQ(shownDate(stored), expected) << stored;
    }
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> grid{
        {"2012-03-12", 20120312},     {"2012-3-5", 20120305},
        {"2012-02-29", 20120229},     {"2011-02-29", std::nullopt},
        {"2012-13-01", std::nullopt}, {"2012-03-12x", std::nullopt},
        {"20120312", std::nullopt},   {"", std::nullopt}};
    for (const auto& [text, expected] : grid) {
        EXPECT_EQ(gridDateNumber(text), expected) << text;
    }
}

// Each non-empty key that a menu method's grid shows must be one of gridKeys. An empty key stands
// for a blank column.
TEST(BrowserColumnsTest, EveryKeyTheGridShowsIsReadAndIndexed) {
    const auto& keys = gridKeys();
    for (const methods::TestMethod& method : methods::menuMethods()) {
        for (const auto key : method.browserColumns->keys) {
            EXPECT_TRUE(key.empty() || std::find(keys.begin(), keys.end(), key) != keys.end()) << key;
        }
    }
}

// For each method, a group file named with that method's record prefix is written and queried. The
// seven headers and the cells of the one row follow the method. For example, the steel ball method
// shows the diameter and tolerance grade rows added below.
TEST_F(BrowserTest, HeadersAndCellsFollowTheMethod) {
    struct Case {
        methods::MethodId id;
        std::array<std::string, 7> headers;
        std::string ageCell;
        std::string gradeCell;
    };
    const std::vector<Case> cases{
        {methods::MethodId::ConcreteCompression,
         {"组号", "龄期", "试件品种", "本组个数", "有效力值", "有效强度", "试验日期"},
         "28",
         "C30"},
        {methods::MethodId::BuildingMortarCompression,
         {"组号", "龄期", "强度等级", "本组个数", "有效力值", "有效强度", "试验日期"},
         "28",
         "C30"},
        {methods::MethodId::ConcreteModulus,
         {"组号", "龄期", "强度等级", "本组个数", "有效力值", "弹性模量", "试验日期"},
         "28",
         "C30"},
        {methods::MethodId::GeneralTest,
         {"组号", "龄期", "", "本组个数", "有效力值", "有效强度", "试验日期"},
         "",
         ""},
        {methods::MethodId::RockCompression,
         {"组号", "龄期", "", "本组个数", "有效力值", "有效强度", "试验日期"},
         "",
         ""},
        {methods::MethodId::WallBrickCompression,
         {"组号", "龄期", "", "本组个数", "有效力值", "有效强度", "试验日期"},
         "28",
         ""},
        {methods::MethodId::SteelBallCompression,
         {"组号", "直径", "公差等级", "本组个数", "有效力值", "有效强度", "试验日期"},
         "12.7",
         "G10"},
    };
    for (const auto& c : cases) {
        const methods::TestMethod& method = methods::testMethod(c.id);
        // The group number carries the prefix, so the row of each case can be told apart.
        const std::string number = "G-" + std::string(method.recordPrefix);
        Rows rows = concreteGroup(number, "20120312", "30.5", std::string(method.recordName));
        rows.emplace_back("公称直径", "12.7");
        rows.emplace_back("公差等级", "G10");
        // Files from earlier cases stay in the folder. The single row asserted next relies on the
        // query listing only files with the current method's prefix and name.
        write(std::string(method.recordPrefix) + "1$28.mdb", rows);
        query(c.id, byDate(20120312, 20120312));
        ASSERT_EQ(browser.list().size(), 1u) << method.recordName;
        for (std::size_t column = 0; column < 7; ++column) {
            EXPECT_EQ(browser.headers()[column], c.headers[column])
                << method.recordName << " column " << column;
        }
        const GroupRow& row = browser.list().row(0);
        EXPECT_EQ(row[0], number) << method.recordName;
        EXPECT_EQ(row[1], c.ageCell) << method.recordName;
        EXPECT_EQ(row[2], c.gradeCell) << method.recordName;
        // The count, force, strength and date cells are the same for every method. The count and
        // force come from what concreteGroup writes, since neither is passed here.
        EXPECT_EQ(row[3], "3") << method.recordName;
        EXPECT_EQ(row[4], "686.3") << method.recordName;
        EXPECT_EQ(row[5], "30.5") << method.recordName;
        // The stored 20120312 is shown with hyphens.
        EXPECT_EQ(row[6], "2012-03-12") << method.recordName;
    }
}

TEST_F(BrowserTest, TheMdbEndingIgnoresCaseButThePrefixDoesNot) {
    // The upper-case ending is accepted, while the lower-case prefix keeps the second file out.
    // Both files still count as examined, so examined is 2.
    write("SNKY-20120312001.MDB", concreteGroup("20120312001", "20120312"));
    write("snky-20120312002.mdb", concreteGroup("20120312002", "20120312"));
    const auto outcome = query(concrete, byDate(20120312, 20120312));
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.examined, 2u);
    EXPECT_EQ(listedFiles(), (std::vector<std::string>{"SNKY-20120312001.MDB"}));
}

// Of the six entries, only 1 and 5 are listed. 2 names another method, and 3 is a database without
// a test_set table. 4 is no database and is the only one reported unreadable. 6 is a folder and is
// neither listed nor reported.
TEST_F(BrowserTest, OnlyDatabasesOfTheMethodWithATestSetAreListedAndADamagedOneIsReportedOnce) {
    write("SNKY-1$28.mdb", concreteGroup("1", "20120312"));
    write("SNKY-2$28.mdb", concreteGroup("2", "20120312", "30.5", "普通混凝土抗折")); // another method's name
    storage::Database::create((output / "SNKY-3$28.mdb").string()); // no test_set
    std::ofstream(output / "SNKY-4$28.mdb") << "not a database at all";
    write("SNKY-5$28.mdb", concreteGroup("5", "20120312"));
    std::filesystem::create_directory(output / "SNKY-6$28.mdb");
    const auto outcome = query(concrete, byDate(20120312, 20120312));
    EXPECT_TRUE(outcome.complete);
    auto files = listedFiles();
    // Rows with one date keep the order the folder gave them, so they are sorted before comparing.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"SNKY-1$28.mdb", "SNKY-5$28.mdb"}));
    EXPECT_EQ(events.unreadableFiles, (std::vector<std::string>{"SNKY-4$28.mdb"}));
}

// Both files carry this method's name, yet only the ZYJQ prefix is listed for this method.
TEST_F(BrowserTest, TheAeratedBlockMethodListsTheFilesItsPluginWrites) {
    const std::string method = "蒸压加气砌块抗压";
    write("ZYJQ-7$28.mdb", concreteGroup("7", "20120312", "3.5", method));
    write("ZYKY-8$28.mdb", concreteGroup("8", "20120312", "3.5", method));
    query(methods::MethodId::AeratedBlockCompression, byDate(20120312, 20120312));
    EXPECT_EQ(listedFiles(), (std::vector<std::string>{"ZYJQ-7$28.mdb"}));
}

// Both ends of the range are included: 20120312 to 20120312 finds the first group. The second
// group stores a hyphenated date, which reads as 0, so only the range 0 to 0 lists it.
TEST_F(BrowserTest, TheDateRangeIncludesBothEnds) {
    write("SNKY-1$28.mdb", concreteGroup("1", "20120312"));
    write("SNKY-2$28.mdb", concreteGroup("2", "2012-03-12")); // not a number: date 0
    query(concrete, byDate(20120312, 20120312));
    EXPECT_EQ(listedFiles(), (std::vector<std::string>{"SNKY-1$28.mdb"}));
    query(concrete, byDate(20120313, 20120401));
    EXPECT_TRUE(browser.list().empty());
    query(concrete, byDate(20120101, 20120311));
    EXPECT_TRUE(browser.list().empty());
    query(concrete, byDate(0, 0));
    EXPECT_EQ(listedFiles(), (std::vector<std::string>{"SNKY-2$28.mdb"}));
}

// Both ends of the range and each group number are reduced by trailingGroupNumber before they are
// compared.
TEST_F(BrowserTest, TheNumberRangeComparesTrailingDigits) {
    write("SNKY-2012031200001$28.mdb", concreteGroup("2012031200001", "20120312"));
    write("SNKY-A1$28.mdb", concreteGroup("A-1", "20120312"));
    write("SNKY-A7$28.mdb", concreteGroup("A-7", "20120312"));
    // A-1 reduces to 1, A-7 to 7 and the thirteen-digit number to 2147483647, so only A-1 falls in
    // the range 1 to 1.
    query(concrete, byNumber("1", "1"));
    EXPECT_EQ(listedFiles(), (std::vector<std::string>{"SNKY-A1$28.mdb"}));
    query(concrete, byNumber("x", "y")); // both ends reduce to 2147483647
    EXPECT_EQ(listedFiles(), (std::vector<std::string>{"SNKY-2012031200001$28.mdb"}));
    // B2 to B9 reduces to 2 to 9, which holds only A-7.
    query(concrete, byNumber("B2", "B9"));
    EXPECT_EQ(listedFiles(), (std::vector<std::string>{"SNKY-A7$28.mdb"}));
}

// insertByDate returns the index where it put the row. It keeps dates ascending and places a row
// after others of the same date.
TEST(RecordListTest, DatesStayAscendingAndEqualDatesKeepTheOrderFound) {
    const auto row = [](std::string date, std::string name) {
        GroupRow cells;
        cells[gridDateColumn] = std::move(date);
        cells[gridFileNameColumn] = std::move(name);
        return cells;
    };
    RecordList list;
    // Trace: 12th goes in at 0, then 10th before it at 0. 11th goes between them at 1, and the
    // second 11th after the first at 2.
    EXPECT_EQ(list.insertByDate(row("2012-03-12", "12th")), 0u);
    EXPECT_EQ(list.insertByDate(row("2012-03-10", "10th")), 0u);
    EXPECT_EQ(list.insertByDate(row("2012-03-11", "11th")), 1u);
    EXPECT_EQ(list.insertByDate(row("2012-03-11", "11th again")), 2u);
    // A date that gridDateNumber cannot read goes to the end, which is index 4 of five rows.
    EXPECT_EQ(list.insertByDate(row("2012-13-45", "unreadable")), 4u);
    EXPECT_EQ(list.insertByDate(row("2012-03-13", "13th")), 4u) << "passes over the unreadable date";
    EXPECT_EQ(list.insertByDate(row("2012-03-09", "9th")), 0u);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < list.size(); ++i) {
        order.push_back(list.fileName(i));
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"9th", "10th", "11th", "11th again", "12th", "13th", "unreadable"}));
    // Removing index 1 drops 10th. Index 99 is past the end and changes nothing, so six rows stay.
    list.remove(1);
    list.remove(99);
    EXPECT_EQ(list.fileName(1), "11th");
    EXPECT_EQ(list.size(), 6u);
    // The new 10th goes after 9th and before 11th, at index 1.
    EXPECT_EQ(list.insertByDate(row("2012-03-10", "10th again")), 1u);

    // Rows appended out of date order (a query by number) are scanned from the bottom.
    RecordList appended;
    appended.append(row("2012-03-12", "12th"));
    appended.append(row("2012-03-10", "10th"));
    // In the list 12th, 10th, the scan from the bottom stops at 10th, the first row not later than
    // 11th, and inserts below it at 2. For 9th both rows are later, so it goes to the top.
    EXPECT_EQ(appended.insertByDate(row("2012-03-11", "11th")), 2u) << "below the 10th, the first not later";
    EXPECT_EQ(appended.insertByDate(row("2012-03-09", "9th")), 0u);
}

// Files written in the order 12, 10, 11 come out by ascending date. listed is called once for each
// of the three rows.
TEST_F(BrowserTest, GroupsFoundInAnyOrderAreListedByDate) {
    write("SNKY-12$28.mdb", concreteGroup("12", "20120312"));
    write("SNKY-10$28.mdb", concreteGroup("10", "20120310"));
    write("SNKY-11$28.mdb", concreteGroup("11", "20120311"));
    query(concrete, byDate(20120301, 20120331));
    EXPECT_EQ(column(6), (std::vector<std::string>{"2012-03-10", "2012-03-11", "2012-03-12"}));
    EXPECT_EQ(events.listedRows.size(), 3u);
}

// With stopBefore 4, the query asks with 0 to 4, which is five counts, and stops at the fifth
// entry. Four entries are examined, four rows are kept and the outcome is not complete.
TEST_F(BrowserTest, AStoppedQueryKeepsTheRowsFoundSoFar) {
    for (int i = 1; i <= 6; ++i) {
        write("SNKY-" + std::to_string(i) + "$28.mdb", concreteGroup(std::to_string(i), "20120312"));
    }
    events.stopBefore = 4;
    const auto outcome = query(concrete, byDate(20120312, 20120312));
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(outcome.examined, 4u);
    EXPECT_EQ(events.asked.size(), 5u) << "asked once more, before the entry it stopped at";
    EXPECT_EQ(browser.list().size(), 4u);
}

// A missing folder is no error: the query completes with no rows.
TEST_F(BrowserTest, AMissingOutputFolderListsNothing) {
    std::filesystem::remove_all(output);
    const auto outcome = query(concrete, byDate(0, 99999999));
    EXPECT_TRUE(outcome.complete);
    EXPECT_TRUE(browser.list().empty());
}

// Days 10 to 13 are listed in date order before the deletes.
TEST_F(BrowserTest, DeletingTheSelectedRowMovesTheSelectionAndKeepsTheHeaders) {
    for (int day = 10; day <= 13; ++day) {
        write("SNKY-" + std::to_string(day) + "$28.mdb",
              concreteGroup(std::to_string(day), "201203" + std::to_string(day)));
    }
    query(concrete, byDate(20120301, 20120331));
    ASSERT_EQ(listedFiles(), (std::vector<std::string>{"SNKY-10$28.mdb", "SNKY-11$28.mdb", "SNKY-12$28.mdb",
                                                       "SNKY-13$28.mdb"}));
    // Trace: deleting 11 leaves 10, 12, 13 and selects index 1, which is now 12. Deleting index 2
    // removes 13, the last row, and selects the new last row at index 1. Index 5 does not exist.
    EXPECT_EQ(deleteRow(1), 1u) << "the row now at the same index";
    EXPECT_TRUE(movedAside("SNKY-11$28.mdb"));
    EXPECT_EQ(deleteRow(2), 1u) << "the last row was removed: the new last one";
    EXPECT_TRUE(movedAside("SNKY-13$28.mdb"));
    EXPECT_EQ(deleteRow(5), std::nullopt) << "no such row: nothing happens";
    // From 10, 12, deleting 10 selects 12 at index 0. Deleting 12 empties the list and selects
    // nothing. A further delete on the empty list does nothing, and the headers stay.
    EXPECT_EQ(deleteRow(0), 0u);
    EXPECT_EQ(deleteRow(0), std::nullopt) << "no rows left";
    EXPECT_EQ(deleteRow(0), std::nullopt) << "the header row is never removed";
    EXPECT_EQ(browser.headers()[5], "有效强度");
}

// The journal file left beside the second group must move together with that group.
TEST_F(BrowserTest, AFileThatCannotBeMovedStaysListedWithItsError) {
    write("SNKY-1$28.mdb", concreteGroup("1", "20120312"));
    write("SNKY-2$28.mdb", concreteGroup("2", "20120312"));
    std::ofstream(output / "SNKY-2$28.mdb-journal") << "left over";
    // Both groups share a date, so their order is whatever the folder gave. first finds which row
    // holds group 1.
    query(concrete, byNumber("1", "2"));
    const auto files = listedFiles();
    ASSERT_EQ(files.size(), 2u);
    const std::size_t first = files[0] == "SNKY-1$28.mdb" ? 0 : 1;
    // The first group's file is replaced by a folder that holds something: it is no group file to move.
    std::filesystem::remove(output / "SNKY-1$28.mdb");
    std::filesystem::create_directories(output / "SNKY-1$28.mdb" / "inside");
    // The folder cannot be moved as a group file. The result is one error and nothing deleted,
    // with the same row still selected and the list unchanged.
    const auto kept = browser.deleteRow(first, deletion, "测试");
    EXPECT_EQ(kept.select, first) << "the row stays selected";
    EXPECT_EQ(kept.deleted, 0u);
    ASSERT_EQ(kept.errors.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(output / "SNKY-1$28.mdb"));
    EXPECT_EQ(listedFiles(), files) << "a group that stays stays listed";
    // With the folder gone, group 1's file no longer exists. deleteAll counts it as neither a
    // deletion nor an error, moves group 2 with its journal and empties the list.
    std::filesystem::remove_all(output / "SNKY-1$28.mdb");
    const auto outcome = browser.deleteAll(deletion, "测试");
    EXPECT_TRUE(outcome.errors.empty());
    EXPECT_EQ(outcome.deleted, 1u) << "the file that was gone is no deletion";
    EXPECT_TRUE(browser.list().empty());
    EXPECT_TRUE(movedAside("SNKY-2$28.mdb"));
    EXPECT_FALSE(std::filesystem::exists(output / "SNKY-2$28.mdb-journal")) << "the journal moved with it";
    // After the list is emptied the headers are the plain ones. Their third header differs from
    // the concrete method's header in HeadersAndCellsFollowTheMethod.
    const auto& plain = plainGridHeaders();
    EXPECT_EQ(std::vector<std::string_view>(plain.begin(), plain.end()),
              (std::vector<std::string_view>{"组号", "龄期", "强度等级", "本组个数", "有效力值", "有效强度",
                                             "试验日期"}));
    EXPECT_EQ(browser.headers(), plain);
}

TEST_F(BrowserTest, TheGroupFileOfARowMustExist) {
    write("SNKY-1$28.mdb", concreteGroup("1", "20120312"));
    query(concrete, byNumber("1", "1"));
    // No row, a row past the end and a row whose file was removed all give no path.
    EXPECT_EQ(browser.existingGroupFile(std::nullopt), std::nullopt);
    EXPECT_EQ(browser.existingGroupFile(3), std::nullopt);
    EXPECT_EQ(browser.existingGroupFile(0), output / "SNKY-1$28.mdb");
    std::filesystem::remove(output / "SNKY-1$28.mdb");
    EXPECT_EQ(browser.existingGroupFile(0), std::nullopt);
    // A name that leads out of the folder, the parent itself or an empty name gives no path.
    EXPECT_EQ(groupFileIn(output, "../sys_set.ini"), std::nullopt);
    EXPECT_EQ(groupFileIn(output, ".."), std::nullopt);
    EXPECT_EQ(groupFileIn(output, ""), std::nullopt);
}

TEST_F(BrowserTest, TheViewShowsTheFirstSixSpecimensAndTheValidValues) {
    // Three specimens are written, but the view keeps rows for six.
    write("SNKY-1$28.mdb", concreteGroup("1", "20120312"),
          {{"700.1", "31.1"}, {"690.2", "30.7"}, {"668.6", "29.7"}});
    // The view has twelve rows of four cells. They hold a heading; the group's number, date and
    // tester; six specimen rows; and the valid force and valid strength, each in its own column.
    const auto grid = readGroupView(output / "SNKY-1$28.mdb");
    ASSERT_TRUE(grid.has_value());
    const ViewGrid expected{{
        {" 序号", "", " 力值 (kN)", " 强度 (MPa)"},
        {"试件编号:", "1", "", ""},
        {"试验日期:", "2012-03-12", "", ""},
        {"试验人:", "admin", "", ""},
        {"第一块", "", "700.1", "31.1"},
        {"第二块", "", "690.2", "30.7"},
        {"第三块", "", "668.6", "29.7"},
        {"第四块", "", "", ""},
        {"第五块", "", "", ""},
        {"第六块", "", "", ""},
        {"有效力值", "", "686.3", ""},
        {"有效强度", "", "", "30.5"},
    }};
    EXPECT_EQ(*grid, expected);
    // A group file that does not exist gives no view.
    EXPECT_EQ(readGroupView(output / "SNKY-2$28.mdb"), std::nullopt);
}

// Group 2's file is removed after the query. Its grid values are still exported, without specimen
// columns. The file is reported unreadable, while both groups are counted.
TEST_F(BrowserTest, TheExportKeepsTheGridValuesOfAGroupWhoseFileIsGoneAndReplacesOnlyWhole) {
    write("SNKY-1$28.mdb", concreteGroup("1", "20120312"), {{"700.1", "31.1"}});
    write("SNKY-2$28.mdb", concreteGroup("2", "20120313"), {{"500", "22.2"}});
    query(concrete, byDate(20120312, 20120313));
    std::filesystem::remove(output / "SNKY-2$28.mdb");
    const auto workbook = station / "groups.xlsx";
    // The export replaces the older workbook; the rows checked next hold the header and two
    // groups.
    std::ofstream(workbook) << "an older export";
    const auto outcome = exportGroups(workbook, "普通混凝土抗压", browser.headers(), browser.list(), output);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.groups, 2u);
    EXPECT_EQ(outcome.unreadableFiles, (std::vector<std::string>{"SNKY-2$28.mdb"}));
    const auto rows = sheetRows(sheetXml(workbook));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "28", "C30", "3", "686.3", "30.5", "2012-03-12",
                                                 "700.1", "31.1"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "28", "C30", "3", "686.3", "30.5", "2012-03-13"}));

    // A workbook that cannot be written is an error, and the file that was there stays as it was.
    EXPECT_THROW(exportGroups(station / "no-such-folder" / "groups.xlsx", "x", browser.headers(),
                              browser.list(), output),
                 platform::FileError);
    // Restores the older content before the next export, which must fail.
    std::ofstream(workbook, std::ios::trunc) << "an older export";
    // A non-empty folder now takes the hidden name beside the workbook. The export fails with
    // FileError, and the workbook keeps its older content.
    std::filesystem::create_directories(station / ".groups.xlsx.partial" / "in the way");
    EXPECT_THROW(exportGroups(workbook, "x", browser.headers(), browser.list(), output), platform::FileError);
    EXPECT_EQ(station.read("groups.xlsx"), "an older export");
}

// Adds the result table of specimen `number` to a group file, as another program may have left it.
void addSpecimenTable(const std::filesystem::path& file, int number, const std::string& peak,
                      const std::string& strength) {
    // Opens the existing file and adds a table named result followed by the number. The table gets
    // one row for the peak and one for the strength, both held as text.
    auto database = storage::Database::open(file.string());
    const std::string table = "result" + std::to_string(number);
    database.execute("Create Table " + table + "(result_name string,str string)");
    database.execute("insert into " + table + "(result_name,str) values('峰值','" + peak + "')");
    database.execute("insert into " + table + "(result_name,str) values('强度','" + strength + "')");
}

// The export has specimen columns for specimens 1 to 15 only, two per specimen after the seven
// grid columns. Specimen k's peak is in 0-based column 7 + 2(k - 1), so specimen 15 falls in the
// 36th and 37th columns, AJ and AK.
TEST_F(BrowserTest, TheExportTakesSpecimensOneToFifteenAsTheReportDoes) {
    write("SNKY-1$28.mdb", concreteGroup("1", "20120312"), {{"700.1", "31.1"}, {"690.2", "30.7"}});
    write("SNKY-2$28.mdb", concreteGroup("2", "20120313"), {{"500", "22.2"}});
    // Specimens the report never shows: the first past 15, one whose columns lie past the sheet's last
    // column, and one whose column number wraps around into the columns of specimen 3.
    for (const int number : {16, 8190, 32771}) {
        addSpecimenTable(output / "SNKY-1$28.mdb", number, "999.9", "99.9");
    }
    // Group 2 gets specimen 15 beside specimen 1, with specimens 2 to 14 missing.
    addSpecimenTable(output / "SNKY-2$28.mdb", 15, "615", "27.3");
    query(concrete, byDate(20120312, 20120313));
    const auto workbook = station / "groups.xlsx";
    const auto outcome = exportGroups(workbook, "普通混凝土抗压", browser.headers(), browser.list(), output);
    EXPECT_TRUE(outcome.complete);
    EXPECT_TRUE(outcome.unreadableFiles.empty());
    const auto xml = sheetXml(workbook);
    // sheetRows gives a row's cells without the empty ones between them. Group 2's row therefore
    // reads as consecutive values, and sheetCell checks the real columns.
    const auto rows = sheetRows(xml);
    ASSERT_EQ(rows.size(), 3u);
    // The header row is full: 7 grid columns plus 30 specimen columns.
    ASSERT_EQ(rows[0].size(), 7u + 2 * 15);
    EXPECT_EQ(rows[0][7], "第1块峰值");
    EXPECT_EQ(rows[0].back(), "第15块强度");
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "28", "C30", "3", "686.3", "30.5", "2012-03-12",
                                                 "700.1", "31.1", "690.2", "30.7"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "28", "C30", "3", "686.3", "30.5", "2012-03-13", "500",
                                                 "22.2", "615", "27.3"}));
    EXPECT_EQ(sheetCell(xml, "AJ3"), "615") << "specimen 15 in the 36th and 37th columns";
    EXPECT_EQ(sheetCell(xml, "AK3"), "27.3");
}

// Export callbacks that record each (read, listed) pair and cancel once read reaches cancelBefore.
struct CancellingExport : ExportEvents {
    std::size_t cancelBefore = SIZE_MAX; // groups read when the export is cancelled
    std::vector<std::pair<std::size_t, std::size_t>> asked; // read, listed

    bool proceed(std::size_t read, std::size_t listed) override {
        asked.emplace_back(read, listed);
        return read < cancelBefore;
    }
};

// Three groups share a date. Each cancel point must leave the older workbook in place and no
// hidden entries in the station folder.
TEST_F(BrowserTest, AnExportReportsEachGroupReadAndACancelWritesNothing) {
    for (int i = 1; i <= 3; ++i) {
        write("SNKY-" + std::to_string(i) + "$28.mdb", concreteGroup(std::to_string(i), "20120312"),
              {{"700.1", "31.1"}});
    }
    query(concrete, byDate(20120312, 20120312));
    const auto workbook = station / "groups.xlsx";
    // Collects the names in the station folder that start with a dot, such as the hidden name used
    // in the previous test. None may remain after an export.
    const auto hiddenEntries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(station.folder())) {
            if (entry.path().filename().string().starts_with(".")) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    };
    using Asked = std::vector<std::pair<std::size_t, std::size_t>>;
    // For three groups, proceed is asked with 0 to 3 read, each time with 3 listed.
    const Asked everyGroup{{0, 3}, {1, 3}, {2, 3}, {3, 3}};
    // cancelBefore 0 cancels before any group is read. 3 cancels after the last group is read, and
    // still nothing is written.
    for (const std::size_t cancelBefore : {0u, 2u, 3u}) {
        std::ofstream(workbook, std::ios::trunc) << "an older export";
        CancellingExport cancelling;
        cancelling.cancelBefore = cancelBefore;
        const auto outcome =
            exportGroups(workbook, "x", browser.headers(), browser.list(), output, cancelling);
        EXPECT_FALSE(outcome.complete) << cancelBefore;
        // The pairs asked are the first cancelBefore + 1 of everyGroup. With 2, they are {0, 3},
        // {1, 3} and {2, 3}.
        EXPECT_EQ(cancelling.asked, Asked(everyGroup.begin(), everyGroup.begin() + cancelBefore + 1));
        EXPECT_EQ(station.read("groups.xlsx"), "an older export") << cancelBefore;
        EXPECT_TRUE(hiddenEntries().empty()) << cancelBefore;
    }
    CancellingExport cancelling;
    // Without a cancel point, every pair is asked and the sheet holds the header and three rows.
    const auto outcome = exportGroups(workbook, "x", browser.headers(), browser.list(), output, cancelling);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.groups, 3u);
    EXPECT_EQ(cancelling.asked, everyGroup);
    EXPECT_EQ(sheetRows(sheetXml(workbook)).size(), 4u);
    EXPECT_TRUE(hiddenEntries().empty());
}

// The record index never shows what a file held before it changed.
struct RecordIndexTest : BrowserTest {
    std::filesystem::path file = output / "SNKY-1$28.mdb";

    // Sets both the access time and the modification time. The status change time becomes the
    // present, which the index can still see.
    void setTimes(const std::filesystem::path& path, std::int64_t modifiedNs) const {
        // The nanosecond count is split into whole seconds and the remainder below a second, as
        // timespec holds them.
        const timespec times[2] = {{modifiedNs / 1'000'000'000, modifiedNs % 1'000'000'000},
                                   {modifiedNs / 1'000'000'000, modifiedNs % 1'000'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // The index trusts an entry once its file is older than this.
    std::int64_t settleNs = platform::defaultSettleNs;

    std::string listedStrength() {
        QueryRequest request;
        request.outputFolder = output;
        request.filter = byNumber("1", "1");
        request.indexSettleNs = settleNs;
        RecordList list;
        events.asked.clear();
        runRecordQuery(request, list, events);
        return list.empty() ? "<none>" : list.row(0)[5];
    }
};

// With the default settle time, the file just written is too new for its index entry to be
// trusted. Each query reads the file again and sees each change.
TEST_F(RecordIndexTest, AFileChangedBehindTheBrowsersBackIsReadAgain) {
    write("SNKY-1$28.mdb", concreteGroup("1", "20120312", "30.5"));
    EXPECT_EQ(listedStrength(), "30.5");
    changeTestSetValue(file, "有效强度", "31.5"); // at once: the same second, the same size
    EXPECT_EQ(listedStrength(), "31.5");
    changeTestSetValue(file, "有效强度", "32.5");
    EXPECT_EQ(listedStrength(), "32.5");
}

TEST_F(RecordIndexTest, ASettledFileIsTakenFromTheIndexUntilItChanges) {
    settleNs = 0; // trusted at once, so that no test waits: the file's own identity must tell every change
    write("SNKY-1$28.mdb", concreteGroup("1", "20120312", "30.5"));
    // An hour before the file clock's present, far older than a settle time of 0.
    const std::int64_t anHourAgo = platform::fileClockNowNs() - 3600LL * 1'000'000'000;
    setTimes(file, anHourAgo);
    // The status change time is now, so this waits out the clock's resolution before reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(listedStrength(), "30.5");
    {
        // Opening the index directly shows that the value is held there under the file's name and
        // its present identity.
        RecordIndex index(RecordIndex::pathFor(output), settleNs);
        const auto identity = platform::regularFileIdentity(file);
        ASSERT_TRUE(identity);
        const GroupSummary* known = index.find("SNKY-1$28.mdb", *identity);
        ASSERT_NE(known, nullptr);
        EXPECT_EQ(known->value("有效强度"), "30.5");
    }
    // Rewritten in place with the same size, and its modification time put back: the status change time
    // still tells.
    changeTestSetValue(file, "有效强度", "31.5");
    setTimes(file, anHourAgo);
    // Reading 31.5 shows that the index entry was not used for the changed file.
    EXPECT_EQ(listedStrength(), "31.5");
    // Replaced by another file of the same size and times: another inode.
    write("SNKY-new.mdb", concreteGroup("1", "20120312", "33.5"));
    setTimes(output / "SNKY-new.mdb", anHourAgo);
    std::filesystem::rename(output / "SNKY-new.mdb", file);
    // The renamed file has another inode, so its old entry is not used.
    EXPECT_EQ(listedStrength(), "33.5");
    std::filesystem::remove(file);
    // Removing the file lists nothing and drops its entry.
    EXPECT_EQ(listedStrength(), "<none>");
    EXPECT_EQ(RecordIndex(RecordIndex::pathFor(output)).size(), 0u)
        << "a deleted file is dropped from the index";
}

// A damaged or missing index is rebuilt by the next query without any error, and the listed value
// stays right.
TEST_F(RecordIndexTest, ADamagedOrMissingIndexIsRebuiltSilently) {
    settleNs = 0;
    write("SNKY-1$28.mdb", concreteGroup("1", "20120312", "30.5"));
    EXPECT_EQ(listedStrength(), "30.5");
    const auto indexFile = RecordIndex::pathFor(output);
    ASSERT_TRUE(std::filesystem::exists(indexFile));
    const auto size = std::filesystem::file_size(indexFile);
    // Truncating the index to 0 bytes, to half its size and to one byte short each makes the next
    // query rebuild it to full size.
    for (const std::uintmax_t keep : {std::uintmax_t{0}, size / 2, size - 1}) {
        std::filesystem::resize_file(indexFile, keep);
        EXPECT_EQ(listedStrength(), "30.5") << keep;
        EXPECT_EQ(std::filesystem::file_size(indexFile), size) << "rebuilt";
    }
    {
        // Overwrites one byte in the middle, leaving the size the same.
        std::fstream flip(indexFile, std::ios::in | std::ios::out | std::ios::binary);
        flip.seekp(static_cast<std::streamoff>(size / 2));
        flip.put('\x7f');
    }
    EXPECT_EQ(RecordIndex(indexFile).size(), 0u) << "a changed byte fails the checksum";
    // The query after the damage lists the right value again.
    EXPECT_EQ(listedStrength(), "30.5");
    std::filesystem::remove(indexFile);
    EXPECT_EQ(listedStrength(), "30.5");
    // Rebuilt after removal, the index holds the one group file.
    EXPECT_EQ(RecordIndex(indexFile).size(), 1u);
}

// A stopped query must not drop index entries for files it did not reach. After four files are
// indexed, a query stopped after the first entry leaves all four.
TEST_F(RecordIndexTest, AStoppedQueryForgetsNoFileItDidNotSee) {
    for (int i = 1; i <= 4; ++i) {
        write("SNKY-" + std::to_string(i) + "$28.mdb", concreteGroup(std::to_string(i), "20120312"));
    }
    query(concrete, byDate(20120312, 20120312));
    EXPECT_EQ(RecordIndex(RecordIndex::pathFor(output)).size(), 4u);
    // Uses fresh events, so the asked counts and the stop point start anew.
    events = RecordingEvents{};
    events.stopBefore = 1;
    query(concrete, byDate(20120312, 20120312));
    EXPECT_EQ(RecordIndex(RecordIndex::pathFor(output)).size(), 4u);
}

} // namespace
} // namespace vamo::records::testing
