// Queries: reading fields by name, moving, and writing rows back the way the panels and dialogs do.
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace vamo::storage {
namespace {

using support::errorOf;
using support::rowsOf;
using support::TempFolder;
using Rows = std::vector<std::vector<std::string>>;

// Each test starts with a group file holding an empty test_set and a 用户组 table with one row, so
// the next ID there is 2.
class Queries : public ::testing::Test {
protected:
    void SetUp() override {
        database_.execute("Create Table test_set(name Text(50),str Text(50))");
        database_.execute("Create Table 用户组(ID int IDENTITY(1,1) PRIMARY KEY,用户名 Text(50),密码 "
                          "Text(50),权限 Text(50))");
        database_.execute("insert into 用户组(用户名,密码,权限) values('admin','583','Admin')");
    }

    TempFolder folder_;
    // Declared after folder_, so the folder exists when the file is created in it.
    Database database_ = Database::create(folder_.file("group.mdb"));
};

// Four rows are appended but post is called only once: each append first stores the row pending
// before it, and post stores the last. The query then counts four rows and stands on the last.
TEST_F(Queries, GroupParametersAreAppendedRowByRowAndTheLastIsPosted) {
    const Rows parameters = {
        {"试件类型", "普通混凝土抗压"}, {"试件编号", "A001"}, {"已试验块数", "0"}, {"试验人", "张三"}};
    {
        Query query(database_, "Select * from test_set");
        for (const auto& row : parameters) {
            query.append();
            query.set("name", row[0]);
            query.set("str", row[1]);
        }
        query.post();
        EXPECT_EQ(query.rowCount(), parameters.size());
        EXPECT_EQ(query.field("name"), "试验人");
    }
    EXPECT_EQ(rowsOf(database_, "select * from test_set", {"name", "str"}), parameters);
}

// edit changes the current row in place: the count read as 2 is written back as 3, and the other
// row is untouched.
TEST_F(Queries, TheTestedCountIsEditedInItsRow) {
    database_.execute("insert into test_set(name,str) values('试件编号','A001')");
    database_.execute("insert into test_set(name,str) values('已试验块数','2')");
    {
        Query count(database_, "Select * from test_set where name=" + quoted("已试验块数"));
        ASSERT_EQ(count.rowCount(), 1u);
        count.edit();
        count.set("str", std::to_string(std::stoi(count.field("str")) + 1));
        count.post();
        EXPECT_EQ(count.field("str"), "3");
    }
    EXPECT_EQ(rowsOf(database_, "select * from test_set", {"name", "str"}),
              (Rows{{"试件编号", "A001"}, {"已试验块数", "3"}}));
}

// IDs come from the table: the first appended row reads back ID 2 right after post. moveTo counts
// from 0, so moveTo(1) is the second user, and first followed by two next calls reaches the third.
// Removing the last row leaves the query on the row that is now last.
TEST_F(Queries, UsersAreAddedChangedAndDeleted) {
    {
        Query users(database_, "Select * from 用户组");
        users.append();
        users.set("用户名", "张三");
        users.set("密码", "123");
        users.set("权限", "Tester");
        users.post();
        EXPECT_EQ(users.field("ID"), "2");
        users.append();
        users.set("用户名", "李四");
        users.set("密码", "456");
        users.set("权限", "Tester");
        users.post();

        users.moveTo(1);
        users.edit();
        users.set("密码", "abc");
        users.post();

        users.first();
        users.next();
        users.next();
        ASSERT_EQ(users.field("用户名"), "李四");
        users.remove();
        EXPECT_EQ(users.rowCount(), 2u);
        EXPECT_EQ(users.field("用户名"), "张三");
    }
    EXPECT_EQ(rowsOf(database_, "select * from 用户组", {"ID", "用户名", "密码", "权限"}),
              (Rows{{"1", "admin", "583", "Admin"}, {"2", "张三", "abc", "Tester"}}));
    // The inserted row gets ID 4 although ID 3 was deleted, so a removed ID is not handed out
    // again.
    database_.execute("insert into 用户组(用户名,密码,权限) values('王五','789','Tester')");
    EXPECT_EQ(rowsOf(database_, "select * from 用户组 where 用户名 =" + quoted("王五"), {"ID"}),
              (Rows{{"4"}}));
}

// The three rows share a name and have no key. Yet moveTo(1) removes only the row with str 1, and
// the edit changes only the first row, leaving 无效 and 2.
TEST_F(Queries, RowsWithoutPrimaryKeyAreAddressedOneByOne) {
    for (int i = 0; i < 3; ++i) {
        database_.execute("insert into test_set(name,str) values('有效力值','" + std::to_string(i) + "')");
    }
    {
        Query values(database_, "select * from test_set where name='有效力值'");
        values.moveTo(1);
        values.remove();
        values.first();
        values.edit();
        values.set("str", "无效");
        values.post();
    }
    EXPECT_EQ(rowsOf(database_, "select str from test_set", {"str"}), (Rows{{"无效"}, {"2"}}));
}

// A post refused for a 51-character text stores nothing. The pending row keeps its name, so fixing
// str alone lets the next post store both fields.
TEST_F(Queries, AFailedPostStoresNothingAndKeepsTheChangePending) {
    Query query(database_, "Select * from test_set");
    query.append();
    query.set("name", "试验人");
    query.set("str", std::string(51, 'x'));
    EXPECT_EQ(errorOf([&] { query.post(); }),
              "text too long for column test_set.str (at most 50 characters)");
    EXPECT_EQ(support::rowCountOf(database_, "test_set"), 0u);
    query.set("str", "张三");
    query.post();
    EXPECT_EQ(rowsOf(database_, "select * from test_set", {"name", "str"}), (Rows{{"试验人", "张三"}}));
}

// Fields not set take the column defaults: the bare word 单位ID and the expression 100*100*100 are
// both stored as text, and field shows the default right after post. The blob keeps its zero
// bytes.
TEST_F(Queries, AppendedRowsTakeTheColumnDefaults) {
    database_.execute("Create Table test_nu(ID int IDENTITY(1,1) PRIMARY KEY,UserID Text(255) default 单位ID,"
                      "SCCC Text(255) default 100*100*100,ACSData IMAGE,end_flag Text(10))");
    // The length argument keeps the zero bytes inside the blob.
    const std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0\xFF\xD9", 14);
    {
        Query upload(database_, "select * from test_nu");
        upload.append();
        upload.setBlob("ACSData", jpeg);
        upload.set("end_flag", "no");
        upload.post();
        EXPECT_EQ(upload.field("UserID"), "单位ID");
    }
    EXPECT_EQ(rowsOf(database_, "select * from test_nu", {"ID", "UserID", "SCCC", "ACSData", "end_flag"}),
              (Rows{{"1", "单位ID", "100*100*100", jpeg, "no"}}));
}

// 16777217 is 2^24 + 1, which a 32-bit float cannot hold, so it is stored as 16777216. speed reads
// back as 5.86 through field, but the stored value is the float nearest 5.86, which reads as
// 5.860000133514404 through an expression.
TEST_F(Queries, SingleFieldsAreStoredAs32BitFloats) {
    database_.execute(support::curveTableStatement("temp"));
    {
        Query curve(database_, "select * from temp");
        curve.append();
        curve.set("press", "16777217");
        curve.set("run_time", "2000");
        curve.set("speed", "5.86");
        curve.post();
        EXPECT_EQ(curve.field("press"), "16777216");
        EXPECT_EQ(curve.field("speed"), "5.86");
    }
    // Read through an expression, so that no narrowing on reading hides what was stored.
    EXPECT_EQ(rowsOf(database_, "select press*1 as press,speed*1 as speed from temp", {"press", "speed"}),
              (Rows{{"16777216", "5.860000133514404"}}));
}

// A number beyond the range of a 32-bit float has no Single of its own: it would be stored as an infinity
// that reads back as no number, so the row is refused.
TEST_F(Queries, ANumberBeyondTheSingleRangeIsRefused) {
    database_.execute(support::curveTableStatement("temp"));
    Query curve(database_, "select * from temp");
    for (const char* beyond : {"1e39", "-3.5e38"}) {
        SCOPED_TRACE(beyond);
        curve.append();
        curve.set("press", beyond);
        EXPECT_NE(errorOf([&] { curve.post(); }).find("infinity"), std::string::npos);
        curve.cancel();
    }
    EXPECT_EQ(support::rowCountOf(database_, "temp"), 0u);
    curve.append();
    curve.set("press", "3.4e38");
    curve.post();
    EXPECT_EQ(rowsOf(database_, "select press from temp", {"press"}), (Rows{{"3.4e+38"}}));
}

// An empty result is at eof. A known field then reads as empty text, while a name that is no
// column is an error.
TEST_F(Queries, ReadingAnEmptyResultGivesEmptyTextButUnknownFieldsFail) {
    Query missing(database_, "Select * from test_set where name='有效强度'");
    EXPECT_TRUE(missing.eof());
    EXPECT_EQ(missing.field("str"), "");
    const std::string error = errorOf([&] { missing.field("value"); });
    EXPECT_NE(error.find("no field 'value'"), std::string::npos) << error;
}

// integerField takes only text that is wholly a whole number in the 64-bit range. The largest
// int64 and -3 pass; trailing letters, a fraction and an empty text fail.
TEST_F(Queries, IntegerFieldsHoldWholeNumbersOnly) {
    EXPECT_EQ(Query(database_, "select * from 用户组").integerField("ID"), 1);
    const struct {
        const char* text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"9223372036854775807", 9223372036854775807LL},
        {"-3", -3},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        database_.execute("delete from test_set");
        // The text is bound as a value, so it reaches str exactly as written.
        database_.execute("insert into test_set(name,str) values('n',?)", {c.text});
        const Query query(database_, "select * from test_set");
        if (c.expected) {
            EXPECT_EQ(query.integerField("str"), *c.expected);
        } else {
            EXPECT_NE(errorOf([&] { query.integerField("str"); }).find("not a whole number"),
                      std::string::npos);
        }
    }
}

// A count, a distinct select and a join of two tables cannot be written back, and each refuses
// append. A select of one table through an alias can be written back, and its edit reaches the
// table.
TEST_F(Queries, OnlySingleTableQueriesWriteBack) {
    database_.execute("insert into test_set(name,str) values('试件块数','3')");
    for (const std::string select :
         {"select count(*) as n from test_set", "select distinct name from test_set",
          "select a.name from test_set a, 用户组 b"}) {
        SCOPED_TRACE(select);
        Query query(database_, select);
        EXPECT_FALSE(query.editable());
        EXPECT_NE(errorOf([&] { query.append(); }).find("cannot write back"), std::string::npos);
    }
    Query aliased(database_, "Select T1.* From test_set AS T1 where T1.name='试件块数'");
    ASSERT_TRUE(aliased.editable());
    aliased.edit();
    aliased.set("str", "6");
    aliased.post();
    EXPECT_EQ(rowsOf(database_, "select str from test_set", {"str"}), (Rows{{"6"}}));
}

} // namespace
} // namespace vamo::storage

namespace vamo::storage {
namespace {

// Bound values are stored exactly as given, including quotes, backslashes, a statement end and a
// lone question mark, and "12.5" lands in the Single column as the number 12.5. Fewer values than
// placeholders is an error.
TEST(BoundValues, AreStoredExactlyWhateverTheyHold) {
    support::TempFolder folder;
    auto database = Database::create((folder / "bound.mdb").string());
    database.execute("Create Table specimen(name Text(50),str Memo,press Single default 0)");
    const std::vector<std::string> values{"C30'/1",    "a\\b", "'); drop table specimen; --",
                                          "组号\"1\"", "",     "?"};
    for (const auto& value : values) {
        database.execute("insert into specimen(name,str,press) values(?,?,?)",
                         {value, value + value, "12.5"});
    }
    std::vector<std::vector<std::string>> expected;
    for (const auto& value : values) {
        expected.push_back({value, value + value, "12.5"});
    }
    EXPECT_EQ(support::rowsOf(database, "select * from specimen", {"name", "str", "press"}), expected);
    EXPECT_NE(support::errorOf([&] {
                  database.execute("insert into specimen(name,str) values(?,?)", {"one"});
              }).find("2 placeholders for 1 values"),
              std::string::npos);
}

// A placeholder never goes without its value, and a table is made by the one translation of its types and
// limits, whichever execute runs it.
TEST(BoundValues, APlaceholderWithoutAValueIsAnErrorAndATableIsAlwaysTranslated) {
    support::TempFolder folder;
    auto database = Database::create((folder / "bound.mdb").string());
    database.execute("Create Table test_set(name Text(5),str string)", {});
    EXPECT_NE(support::errorOf([&] {
                  database.execute("insert into test_set(name,str) values(?,'x')");
              }).find("1 placeholders for 0 values"),
              std::string::npos);
    EXPECT_EQ(support::rowCountOf(database, "test_set"), 0u) << "no row with a null name";
    EXPECT_NE(support::errorOf([&] {
                  database.execute("insert into test_set(name) values(?)", {"toolong"});
              }).find("at most 5 characters"),
              std::string::npos)
        << "the limit of Text(5) holds";
    EXPECT_NE(support::errorOf([&] {
                  database.execute("Create Table other(a int)", {"1"});
              }).find("creates a table takes no values"),
              std::string::npos);
    EXPECT_FALSE(database.hasTable("other"));
    database.execute("insert into test_set(name,str) values('a?b','?')");
    EXPECT_EQ(support::rowsOf(database, "select * from test_set", {"name", "str"}),
              (std::vector<std::vector<std::string>>{{"a?b", "?"}}))
        << "a question mark inside a text is no placeholder";
}

// A where clause with placeholders finds exactly the row with that text: backslashes are not
// escapes, and "' or '1'='1" matches only itself. Such a query stays editable, so each row's str
// is set to its name.
TEST(BoundValues, SelectExactlyTheRowsOfTheirValueAndWriteBack) {
    support::TempFolder folder;
    auto database = Database::create((folder / "bound.mdb").string());
    database.execute("Create Table test_set(name string,str string)");
    const std::vector<std::string> names{"C30'/1", "a\\b", "a\\\\b", "' or '1'='1", "?", "组号\"1\""};
    for (std::size_t i = 0; i < names.size(); ++i) {
        database.execute("insert into test_set(name,str) values(?,?)", {names[i], std::to_string(i)});
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        Query query(database, "Select * from test_set where name=? and str=?", {names[i], std::to_string(i)});
        ASSERT_EQ(query.rowCount(), 1u);
        EXPECT_EQ(query.field("name"), names[i]);
        ASSERT_TRUE(query.editable());
        query.edit();
        query.set("str", names[i]);
        query.post();
    }
    std::vector<std::vector<std::string>> expected;
    for (const auto& name : names) {
        expected.push_back({name, name});
    }
    EXPECT_EQ(support::rowsOf(database, "select * from test_set", {"name", "str"}), expected);
    // A query with a placeholder and no values fails in its constructor, with the same count
    // message that execute gives.
    EXPECT_NE(support::errorOf([&] {
                  Query(database, "select * from test_set where name=?", {});
              }).find("1 placeholders for 0 values"),
              std::string::npos);
}

} // namespace
} // namespace vamo::storage
