// What every reader of a station's group files shares: which folder entries are group files, and the
// tables test_set and result<k> of a group file.
#include "record_files/group_tables.h"
#include "record_files/method_records.h"
#include "storage/database.h"
#include "tests/support/group_file_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace vamo::record_files {
namespace {

TEST(GroupFileNames, MatchByPrefixAsWrittenAndMdbInAnyCase) {
    // Matching is case-sensitive for the prefix, while ".mdb" matches in any case. A further
    // ".bak" is still accepted, but other endings such as "-journal" are not.
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {"SNKY-20120312001.MDB", "SNKY-", true},
        {"snky-20120312001.mdb", "SNKY-", false},
        {"SNKY-1$28.mdb", "SNKY-", true},
        {"SNKY-1$28.Mdb.bak", "SNKY-", true},
        {"SNKY-1$28.db", "SNKY-", false},
        {"SNKZ-1$28.mdb", "SNKY-", false},
        {"SNKY-1$28.mdb-journal", "SNKY-", false}, // the database engine's companion file
        {"Normal.mdb", "SNKY-", false},
    };
    for (const auto& [name, prefix, expected] : cases) {
        EXPECT_EQ(matchesGroupFileName(name, prefix), expected) << name;
    }
}

TEST(GroupFileNames, AGroupFileOfAnyMethodIsOneOfItsPrefixes) {
    // isGroupFileName accepts a name whose start is any method's prefix and whose extension is
    // .mdb; an empty name matches nothing.
    const std::vector<std::pair<std::string, bool>> cases{
        {"SNKY-N1$28.mdb", true},
        {"ZYJQ-7$28.mdb", true},
        {"BLCP-3.mdb", true},
        {"HTPL-1$28.MDB", true},
        {"JJKZ-1$28.mdb", false}, // pasteflex: no method of the station
        {"Normal.mdb", false},
        {"sctemp.mdb", false},
        {"ZYJQ-7$28.mdb-wal", false},
        {"SNKY-N1$28.txt", false},
        {"", false},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(isGroupFileName(name), expected) << name;
    }
}

TEST(MethodRecords, EveryMethodHasItsOwnRecordNameAndPrefix) {
    std::set<std::string_view> names;
    std::set<std::string_view> prefixes;
    for (const MethodRecords& method : everyMethodRecords) {
        // methodRecords finds each method's entry by its id, returning the same object rather than
        // a copy.
        EXPECT_EQ(&methodRecords(method.id), &method);
        // insert(...).second is false for a duplicate, so a shared record name or prefix fails
        // here.
        EXPECT_TRUE(names.insert(method.recordName).second) << method.recordName;
        EXPECT_TRUE(prefixes.insert(method.recordPrefix).second) << method.recordPrefix;
        // Every prefix ends in '-', which keeps one prefix from being the start of another
        // method's file names.
        EXPECT_TRUE(method.recordPrefix.ends_with('-')) << method.recordPrefix;
    }
    EXPECT_EQ(methodRecords(MethodId::AeratedBlockCompression).recordPrefix, "ZYJQ-");
}

class GroupTablesTest : public ::testing::Test {
protected:
    // Every test in this fixture uses one group file with this name in its own temporary folder.
    storage::Database open() { return storage::Database::open(folder_.file("SNKY-1$28.mdb")); }

    testing::TempFolder folder_;
};

TEST_F(GroupTablesTest, TestSetValuesAreTheFirstRowOfEachKey) {
    testing::writeGroupFile(folder_ / "SNKY-1$28.mdb",
                            {{"试件类型", "普通混凝土抗压"}, {"试件编号", "N1"}, {"试件编号", "N2"}}, {});
    auto database = open();
    const TestSetValues values = readTestSetValues(database);
    EXPECT_TRUE(values.hasTable());
    EXPECT_EQ(values.value("试件类型"), "普通混凝土抗压");
    EXPECT_EQ(values.value("试件编号"), "N1");
    // A key that is missing gives an empty string rather than an error.
    EXPECT_EQ(values.value("强度等级"), "");
}

TEST_F(GroupTablesTest, AFileWithoutTestSetHasNoValues) {
    {
        auto database = storage::Database::create(folder_.file("SNKY-1$28.mdb"));
        database.execute("Create Table result1(result_name string,str string)");
    }
    auto database = open();
    const TestSetValues values = readTestSetValues(database);
    // With no test_set table, hasTable is false and every value is empty.
    EXPECT_FALSE(values.hasTable());
    EXPECT_EQ(values.value("试件类型"), "");
}

TEST_F(GroupTablesTest, SpecimensAreTheResultTablesByNumberWithTheirPeakAndStrength) {
    testing::writeGroupFile(folder_ / "SNKY-1$28.mdb", testing::groupKeys("普通混凝土抗压", "N1"),
                            testing::specimensWithPeaks(2));
    {
        auto database = open();
        // Tables that only look like a specimen's: none of them is one.
        for (const char* table : {"result0", "result01", "resultx", "result_3", "result"}) {
            database.execute(std::string("Create Table ") + table + "(result_name string,str string)");
        }
        database.execute("Create Table result10(result_name string,str string)");
        // result10 has a strength row but no peak row.
        database.execute("insert into result10(result_name,str) values('强度','15.0')");
    }
    auto database = open();
    // Numbers come back in numeric order, so 10 follows 2.
    EXPECT_EQ(specimenNumbers(database), (std::vector<int>{1, 2, 10}));
    const auto first = readSpecimenResult(database, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->peak, testing::specimensWithPeaks(1)[0].peak);
    EXPECT_EQ(first->strength, testing::specimensWithPeaks(1)[0].strength);
    const auto tenth = readSpecimenResult(database, 10);
    ASSERT_TRUE(tenth);
    // A row that is missing reads as an empty string.
    EXPECT_EQ(tenth->peak, "");
    EXPECT_EQ(tenth->strength, "15.0");
    // A specimen number with no table gives an empty result.
    EXPECT_FALSE(readSpecimenResult(database, 3));
}

} // namespace
} // namespace vamo::record_files
