// The statement forms the records are written and read with (column types and defaults, identity numbers,
// quoted and bound values, rows selected by several bound columns), run against real files, each with the
// rows it must leave behind. The tables are the test's own: what the plug-ins' and the host's own
// statements leave is tested with their code.
#include "storage_test_support.h"

#include <gtest/gtest.h>

namespace vamo::storage {
namespace {

using support::TempFolder;

// A row of upload form: text columns with bare-word defaults (a Chinese word, a word, a text that looks
// like a product, numbers), columns without a default, a picture and a flag.
constexpr const char* uploadFormTable =
    "Create Table upload_form(ID int IDENTITY(1,1) PRIMARY KEY,"
    "unit Text(255) default 单位ID,unit_name Text(255) default 单位名称,number Text(255) default 试验编号,"
    "age Text(255) default 3,kind Text(255) default SNJS,specimen Text(255) default 0,"
    "size Text(255) default 100*100*100,width Text(255) default 100,strength Text(255) default 0,"
    "tested_at Text(30),tested_on Text(30) ,picture IMAGE,end_flag Text(10),read_flag Text(10))";

// Group and specimen of an upload row, with its unit: the columns every row of a group is selected by.
constexpr const char* groupRows = " where number=? and age=? and unit=? and unit_name=?";

// A statement with the values bound to its `?`; none for a statement of literals only.
struct Step {
    // Takes a plain literal so a case can list a literal statement as a step on its own; C++ will
    // not chain the two implicit conversions (to std::string, then to Step) that this would
    // otherwise need.
    Step(const char* statement) : text(statement) {}
    // Not explicit, so a std::string built by concatenation also becomes a Step with no values; a
    // statement with values is written as a braced pair of text and values.
    Step(std::string statement, std::vector<std::string> bound = {})
        : text(std::move(statement)),
          values(std::move(bound)) {}

    std::string text;
    // Bound to the `?` marks in order of appearance; an empty list makes the test call the
    // one-argument execute, so a statement with `?` has to carry its values.
    std::vector<std::string> values;
};

// One parameterised case: the statements run in order on a new file, then `select` is read back
// through `fields`, and the text must equal `rows` exactly, row by row, in the order the query
// returns them.
struct StatementCase {
    // Also becomes the gtest instance name through the generator in INSTANTIATE_TEST_SUITE_P, so
    // it must be unique and made only of letters, digits and underscores.
    std::string name;
    std::vector<Step> statements;
    std::string select;
    // Only these columns are compared, and in this order; a select * may return more, as in
    // print_rows.
    std::vector<std::string> fields;
    // Expected values as text: a column left without a value reads as "", and Single values read
    // back without trailing zeros (0.50 as 0.5, 30.00 as 30).
    std::vector<std::vector<std::string>> rows;
};

// The cases also pin down parsing rules: bare-word text defaults, even 100*100*100, are stored as
// text; a double-quoted value in an insert is a string; '' inside a quoted literal reads back as
// one apostrophe; an unquoted 1.0 in a Text column keeps the text 1.0; run_time*0.001 turns 1500
// into 1.5.
std::vector<StatementCase> statementCases() {
    // Trace of the bound-columns case: the three inserts get IDs 1 to 3. The delete matches only
    // row 2, because row 3 has another unit_name. The insert after it gets ID 4, not 2. Both
    // updates touch rows 1 and 4 only, so row 3 keeps strength 0 and end_flag no. The apostrophe
    // in A'001 needs no quoting because the value is bound.
    return {
        {"curve_table_numbers_rows_and_holds_singles",
         {"Create Table temp(ID int IDENTITY(1,1) PRIMARY KEY,"
              + std::string("press Single default 0,run_time int,") + "length Single default 0,"
              + "length1 Single default 0," + "length2 Single default 0," + "speed Single default 0)",
          "insert into temp(press,run_time,speed) values(12.34,2000,0.50)",
          "insert into temp(press,run_time,speed) values(30.00,2200,5.86)"},
         "select * from temp",
         {"ID", "press", "run_time", "length", "length1", "length2", "speed"},
         {{"1", "12.34", "2000", "0", "0", "0", "0.5"}, {"2", "30", "2200", "0", "0", "0", "5.86"}}},
        {"curve_read_back_in_seconds",
         {"Create Table result_point1(ID int IDENTITY(1,1) PRIMARY KEY,press Single default 0,run_time int,"
          "length Single default 0,length1 Single default 0,length2 Single default 0,speed Single default 0)",
          "insert into result_point1(press,run_time,speed) values(25.3,1500,0.5)"},
         "select press,run_time*0.001 as run_time from result_point1",
         {"press", "run_time"},
         {{"25.3", "1.5"}}},
        {"group_parameters_and_tested_count",
         {"Create Table test_set(name Text(50),str Text(50))",
          "insert into test_set(name,str) values('试件编号','A001')",
          "insert into test_set(name,str) values('已试验块数','0')"},
         "Select * from test_set where name='已试验块数'",
         {"name", "str"},
         {{"已试验块数", "0"}}},
        {"group_value_written_with_double_quotes_is_text",
         {"Create Table test_set(name Text(50),str Text(50))",
          "insert into test_set(name,str) values('有效力值',\"0\")"},
         "Select * from test_set where name='有效力值'",
         {"name", "str"},
         {{"有效力值", "0"}}},
        {"specimen_results",
         {"Create Table result1(result_name string,str string)",
          "insert into result1(result_name,str) values('峰值','*25.30')",
          "insert into result1(result_name,str) values('强度','1.12')"},
         "Select * from result1 where result_name='峰值'",
         {"result_name", "str"},
         {{"峰值", "*25.30"}}},
        {"text_columns_take_bare_word_defaults_as_texts",
         {{uploadFormTable},
          {"insert into upload_form(number,age,specimen,end_flag) values('A001','28','1','no')"}},
         "select * from upload_form",
         {"ID", "unit", "unit_name", "number", "age", "kind", "specimen", "size", "width", "strength",
          "tested_at", "tested_on", "picture", "end_flag", "read_flag"},
         {{"1", "单位ID", "单位名称", "A001", "28", "SNJS", "1", "100*100*100", "100", "0", "", "", "", "no",
           ""}}},
        {"rows_selected_by_bound_columns_are_replaced_then_completed",
         {{uploadFormTable},
          {"insert into upload_form(unit,unit_name,number,age,specimen,end_flag) values(?,?,?,?,?,?)",
           {"单位ID", "单位名称", "A'001", "28", "1", "no"}},
          {"insert into upload_form(unit,unit_name,number,age,specimen,end_flag) values(?,?,?,?,?,?)",
           {"单位ID", "单位名称", "A'001", "28", "2", "no"}},
          {"insert into upload_form(unit,unit_name,number,age,specimen,end_flag) values(?,?,?,?,?,?)",
           {"单位ID", "其他单位", "A'001", "28", "2", "no"}},
          {std::string("delete from upload_form") + groupRows + " and end_flag=? and specimen=?",
           {"A'001", "28", "单位ID", "单位名称", "no", "2"}},
          {"insert into upload_form(unit,unit_name,number,age,specimen,end_flag) values(?,?,?,?,?,?)",
           {"单位ID", "单位名称", "A'001", "28", "2", "no"}},
          {std::string("update upload_form set strength=?") + groupRows,
           {"31.2", "A'001", "28", "单位ID", "单位名称"}},
          {std::string("update upload_form set end_flag=?") + groupRows,
           {"yes", "A'001", "28", "单位ID", "单位名称"}}},
         "select * from upload_form order by ID",
         {"ID", "unit_name", "specimen", "strength", "end_flag"},
         {{"1", "单位名称", "1", "31.2", "yes"},
          {"3", "其他单位", "2", "0", "no"},
          {"4", "单位名称", "2", "31.2", "yes"}}},
        {"unquoted_numbers_in_text_columns_keep_their_text",
         {{"Create Table summary_form(ID int IDENTITY(1,1) PRIMARY KEY,method Text(100),grade Text(100),"
           "size Text(100),width Text(10),factor Text(10),force Text(10),age Text(10),file Text(255))"},
          {"insert into summary_form(method,grade,size,width,factor,force,age,file) "
           "values('普通混凝土弹性模量',' ',0,100,1.0,'30.100',1,'/station/output/TXML-A001$28.mdb;')"}},
         "select * from summary_form",
         {"ID", "method", "grade", "size", "width", "factor", "force", "age", "file"},
         {{"1", "普通混凝土弹性模量", " ", "0", "100", "1.0", "30.100", "1",
           "/station/output/TXML-A001$28.mdb;"}}},
        {"report_heading_tables",
         {"Create Table print_ky(ID int IDENTITY(1,1) PRIMARY KEY," + std::string("Name1 string,")
              + "Text1 string," + "Name2 string," + "Text2 string)",
          "Create Table print_ky_bt(bt_name string,jcyj_name string)",
          "insert into print_ky(Name1,Text1,Name2,Text2) values('委托单位','某建设公司','工程名称','一号楼')",
          "insert into print_ky_bt(bt_name,jcyj_name) values('普通混凝土抗压报表','检测依据 "
          "GB/T50081-2002')"},
         "Select T1.* From print_ky AS T1",
         {"ID", "Name1", "Text1", "Name2", "Text2"},
         {{"1", "委托单位", "某建设公司", "工程名称", "一号楼"}}},
        {"print_rows",
         {"Create Table print_all(ID int IDENTITY(1,1) PRIMARY KEY," + std::string("Nu char,") + "sjgg char,"
              + "qddj char," + "sjlq char," + "lz char," + "qd char)",
          "insert into print_all(Nu,sjgg,qddj,sjlq,lz,qd) "
          "values('1','150*150*150','C30','28','675.20','30.01')"},
         "select * from print_all",
         {"ID", "Nu", "sjgg", "lz", "qd"},
         {{"1", "1", "150*150*150", "675.20", "30.01"}}},
        {"users_by_name",
         {"Create Table 用户组(ID int IDENTITY(1,1) PRIMARY KEY,用户名 Text(50),密码 Text(50),权限 Text(50))",
          "insert into 用户组(用户名,密码,权限) values('admin','583','Admin')",
          "insert into 用户组(用户名,密码,权限) values('张三','it''s','Tester')"},
         "select * from 用户组 where 用户名 ='张三'",
         {"ID", "用户名", "密码", "权限"},
         {{"2", "张三", "it's", "Tester"}}},
    };
}

// No set-up of its own: each case makes its folder and file inside the test body.
class StatementForms : public ::testing::TestWithParam<StatementCase> {};

TEST_P(StatementForms, LeaveTheExpectedRows) {
    const StatementCase& example = GetParam();
    // Declared before the database, so the database is closed before the folder is destroyed.
    TempFolder folder;
    auto database = Database::create(folder.file("case.mdb"));
    // Steps run in listed order; later steps rely on the tables and rows that earlier ones made.
    for (const auto& [statement, values] : example.statements) {
        // Names the failing statement in the assertion output.
        SCOPED_TRACE(statement);
        if (values.empty()) {
            // ASSERT stops the case at the first failing statement, so the rows are never compared
            // against a half-built table.
            ASSERT_NO_THROW(database.execute(statement));
        } else {
            ASSERT_NO_THROW(database.execute(statement, values));
        }
    }
    // Compares the whole list of rows, so an extra row, a missing row or another row order fails
    // just as a wrong value does.
    EXPECT_EQ(support::rowsOf(database, example.select, example.fields), example.rows);
}

// Instances are named after StatementCase::name, for example
// SpecimenRecords/StatementForms.LeaveTheExpectedRows/print_rows.
INSTANTIATE_TEST_SUITE_P(SpecimenRecords, StatementForms, ::testing::ValuesIn(statementCases()),
                         [](const auto& example) { return example.param.name; });

// IDs 1, 2 and 3 are given out; deleting 3 and inserting once more must give 4, so a number stays
// used after its row is gone.
TEST(StatementForms, IdentityNumbersFromOneAndNeverReusesANumber) {
    TempFolder folder;
    auto database = Database::create(folder.file("identity.mdb"));
    database.execute(support::curveTableStatement("temp"));
    for (int i = 0; i < 3; ++i) {
        database.execute("insert into temp(press,run_time,speed) values(1.0," + std::to_string(i) + ",0.1)");
    }
    // Deletes the highest ID, the one case where numbering from the current maximum would hand out
    // 3 again.
    database.execute("delete from temp where ID=3");
    database.execute("insert into temp(press,run_time,speed) values(1.0,9,0.1)");
    EXPECT_EQ(support::rowsOf(database, "select ID from temp", {"ID"}),
              (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"4"}}));
}

// temp is also the name of a schema the connection lists; this checks that a table of that name is
// written to the file and survives closing it.
TEST(StatementForms, TableNamedTempIsAnOrdinaryTableOfTheFile) {
    TempFolder folder;
    const std::string path = folder.file("temp_mdb.mdb");
    {
        auto database = Database::create(path);
        database.execute(support::curveTableStatement("temp"));
        database.execute("insert into temp(press,run_time,speed) values(5.5,100,0.2)");
    }
    auto reopened = Database::open(path);
    // Only temp is listed, so the table was made in the file and no other table was added.
    EXPECT_EQ(reopened.tableNames(), std::vector<std::string>{"temp"});
    EXPECT_EQ(support::rowsOf(reopened, "select press,run_time from temp", {"press", "run_time"}),
              (std::vector<std::vector<std::string>>{{"5.5", "100"}}));
}

} // namespace
} // namespace vamo::storage
