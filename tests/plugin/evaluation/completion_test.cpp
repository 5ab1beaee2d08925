// Specimen completion and group evaluation against real group record files.
#include "completion_fixture.h"
#include "history/station_check.h"
#include "history/station_start.h"
#include "platform/number_text.h"
#include "plugin/evaluation/group_evaluation.h"
#include "plugin/evaluation/summary_store.h"
#include "plugin/frame/export_guard.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <ostream>
#include <sys/wait.h>
#include <unistd.h>

namespace vamo::evaluation::testing {
namespace {

using platform::DialogAnswer;

// The group number the panel starts with. After a group is evaluated, the panel shows the next
// number, 2024030500002.
constexpr const char* kGroup = "2024030500001";

// Counts the rows of one table in a group file. The table name is joined into the query text, so
// only names chosen by the test are passed.
int rowsOf(const std::filesystem::path& file, const std::string& table) {
    auto database = storage::Database::open(file.string());
    return static_cast<int>(storage::Query(database, "Select * from " + table).rowCount());
}

TEST_F(CompletionTest, FirstSpecimenStoresItsCurveResultsCountAndGridRow) {
    // Selects the plugin whose rules the test runs. Later tests switch to others, such as aerblock
    // or cmodulus.
    use("conccomp");
    // specimen returns the delay before the next start, which is 0 here because continuous testing
    // is not chosen.
    EXPECT_EQ(specimen(300.0f), 0);
    const auto file = groupFile(kGroup, "7");
    // tables lists test_set first, which the slice skips. The first specimen adds its curve table,
    // its result table and the history_pending table.
    const auto names = tables(file);
    // The store's entry for the station history is kept beside it (history_pending).
    EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()),
              (std::vector<std::string>{"result_point1", "result1", "history_pending"}));
    // The fixture's curve has three points.
    EXPECT_EQ(rowsOf(file, "result_point1"), 3);
    {
        auto database = storage::Database::open(file.string());
        // The query scales run_time by 0.001 before it is compared with 0.2.
        storage::Query curve(database, "select press,run_time*0.001 as run_time from result_point1");
        EXPECT_EQ(curve.field("press"), "10.5");
        EXPECT_EQ(curve.field("run_time"), "0.2");
        storage::Query results(database, "Select * from result1");
        std::vector<std::string> rows;
        for (; !results.eof(); results.next()) {
            rows.push_back(results.field("result_name") + "=" + results.field("str"));
        }
        // Six result rows in table order. The strength 13.3 is the peak 300 divided by the area
        // 22.5, which is 13.33 shown with one decimal.
        EXPECT_EQ(rows, (std::vector<std::string>{"峰值=300.00", "上屈服力=0.00", "下屈服力=1491.12",
                                                  "断后标距=12.200", "面积=22.500", "强度=13.3"}));
    }
    EXPECT_EQ(value(file, "test_set", "已试验块数"), "1");
    EXPECT_EQ(harness->module.record().curorder, "1");
    EXPECT_EQ(harness->module.record().test_all_time, "0");
    // cell(column, row): column 1 shows the peak of specimen 1 and column 2 its strength.
    EXPECT_EQ(cell(1, 1), "300.00");
    EXPECT_EQ(cell(2, 1), "13.3");
}

TEST_F(CompletionTest, WithoutAGroupFileNothingIsWritten) {
    use("conccomp");
    // finish without a prior start finds no group file: it returns 0 and output/ stays empty.
    EXPECT_EQ(finish(300.0f), 0);
    EXPECT_TRUE(std::filesystem::is_empty(root() / "output"));
}

TEST_F(CompletionTest, ContinuousTestingReturnsTheDelayExceptAfterTheLastSpecimen) {
    use("conccomp");
    // With continuous testing chosen, every specimen except the last returns 16. After the third,
    // the next-group message is posted.
    panel().operatorChanged(FieldId::ComboBox_ddlx, "连续试验");
    EXPECT_EQ(specimen(300.0f), 16);
    EXPECT_EQ(specimen(320.0f), 16);
    EXPECT_EQ(specimen(400.0f), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"组号+1,更改组号|组号+1"}));

    use("aerblock");
    panel().setEnabled(FieldId::ComboBox_ddlx, true);
    panel().operatorChanged(FieldId::ComboBox_ddlx, "连续试验");
    // aerblock returns 0 even in continuous mode.
    EXPECT_EQ(specimen(30.0f), 0) << "aerblock never returns a delay";
}

TEST_F(CompletionTest, ThreeSpecimensEvaluateTheGroupByTheMiddleValue) {
    use("conccomp");
    specimen(300.0f);
    specimen(320.0f);
    // For peaks 300, 320 and 400, the middle value 320 becomes the group's force and 320 / 22.5 =
    // 14.2 its strength. 400 is kept but marked with '*'.
    specimen(400.0f, 1);
    const auto file = groupFile(kGroup, "7");
    EXPECT_EQ(value(file, "test_set", "已试验块数"), "3");
    EXPECT_EQ(value(file, "test_set", "有效力值"), "320.00");
    EXPECT_EQ(value(file, "test_set", "有效强度"), "14.2");
    EXPECT_EQ(cell(1, 3), "*400.00") << "the rejected specimen is marked";
    // The group's force shows at column 1 row 4, and its strength at column 2 row 5.
    EXPECT_EQ(cell(1, 4), "320.00");
    EXPECT_EQ(cell(2, 5), "14.2");
    // curorder goes back to 0 once the group is evaluated.
    EXPECT_EQ(harness->module.record().curorder, "0");
    EXPECT_EQ(panel().text(FieldId::Edit_bh), "2024030500002") << "the group number advanced";
    EXPECT_TRUE(panel().field(FieldId::Edit_bh).enabled) << "the fields are unlocked for the next group";

    // The summary database output/Normal.mdb opens only with its password and holds one row for
    // this evaluated group.
    auto summary = storage::Database::open((root() / "output" / "Normal.mdb").string(), std::string("zup"));
    storage::Query row(summary, "Select * from test_result");
    ASSERT_EQ(row.rowCount(), 1u);
    EXPECT_EQ(row.field("wbbh"), kGroup);
    EXPECT_EQ(row.field("synx"), "普通混凝土抗压");
    EXPECT_EQ(row.field("sjpz"), "");
    EXPECT_EQ(row.field("qddj"), "C15");
    EXPECT_EQ(row.field("sjgg"), "150*150*150");
    EXPECT_EQ(row.field("speed"), "6.75");
    EXPECT_EQ(row.field("numb"), "3");
    EXPECT_EQ(row.field("kj"), "100");
    EXPECT_EQ(row.field("mj"), "22500.000");
    EXPECT_EQ(row.field("xzxs"), "1");
    // zhz1 to zhz3 hold the three peaks with three decimals, and the unused fourth slot is stored
    // as 0.000.
    EXPECT_EQ(row.field("zhz1"), "300.000");
    EXPECT_EQ(row.field("zhz2"), "320.000");
    EXPECT_EQ(row.field("zhz3"), "400.000");
    EXPECT_EQ(row.field("qdz2"), "14.200");
    EXPECT_EQ(row.field("zhz4"), "0.000");
    EXPECT_EQ(row.field("qdz24"), "0.000");
    EXPECT_EQ(row.field("yxlz"), "320.00");
    EXPECT_EQ(row.field("yxqd"), "14.2");
    EXPECT_EQ(row.field("lq"), "7");
    EXPECT_EQ(row.field("date_time"), "2026-12-09 08:05:03");
    // sjwj holds the group file's path followed by ';'.
    EXPECT_EQ(row.field("sjwj"), file.string() + ";");
    EXPECT_EQ(row.field("end_flag"), "yes");
    EXPECT_EQ(row.field("read_flag"), "no");
}

TEST_F(CompletionTest, QuotesBackslashesAndQuestionMarksInTextsAreStoredExactly) {
    use("conccomp");
    // The group number and the grade contain SQL quote characters, a backslash and the '?'
    // placeholder mark. Each must reach the group file name, its rows and the summary row
    // unchanged.
    const std::string number = "A'1?";
    const std::string grade = "C30'\\?\"";
    panel().setText(FieldId::Edit_bh, number);
    panel().setText(FieldId::ComboBox_qddj, grade);
    specimen(300.0f, 1);
    specimen(320.0f, 1);
    specimen(400.0f, 1);
    const auto file = groupFile(number, "7");
    EXPECT_EQ(value(file, "test_set", "已试验块数"), "3");
    EXPECT_EQ(value(file, "test_set", "有效力值"), "320.00");
    EXPECT_EQ(value(file, "result3", "峰值"), "400.00");

    auto summary = storage::Database::open((root() / "output" / "Normal.mdb").string(), std::string("zup"));
    storage::Query row(summary, "Select * from test_result");
    ASSERT_EQ(row.rowCount(), 1u);
    EXPECT_EQ(row.field("wbbh"), number);
    EXPECT_EQ(row.field("qddj"), grade);
    EXPECT_EQ(row.field("sjwj"), file.string() + ";");
}

TEST_F(CompletionTest, WithUploadingOffTheSummaryDatabaseIsMadeButGetsNoRow) {
    use("conccomp");
    // All three specimens pass 0 here and the summary gets no row. In the middle-value test only
    // the last specimen passed 1 and the row was written, so the value given at evaluation
    // decides.
    for (float peak : {300.0f, 310.0f, 320.0f}) {
        specimen(peak, 0);
    }
    auto summary = storage::Database::open((root() / "output" / "Normal.mdb").string(), std::string("zup"));
    // The database is still created, holding only test_result, with no row in it.
    EXPECT_EQ(summary.tableNames(), (std::vector<std::string>{"test_result"}));
    EXPECT_EQ(storage::Query(summary, "Select * from test_result").rowCount(), 0u);
    // Opening it without the password throws storage::DatabaseError.
    EXPECT_THROW(storage::Database::open((root() / "output" / "Normal.mdb").string()), storage::DatabaseError)
        << "protected with the password";
}

// 结束一组 on a group that is evaluated already evaluates it again: its evaluation rows and its summary
// row are replaced by the new evaluation's, also where an earlier version left them twice.
TEST_F(CompletionTest, AGroupEvaluatedAgainHoldsOnlyItsLastEvaluation) {
    use("conccomp");
    for (float peak : {300.0f, 310.0f, 320.0f}) {
        specimen(peak, 1);
    }
    const auto file = groupFile(kGroup, "7");
    const std::vector<std::string> firstRows = plugin::test::testSetOf(file);
    // The last two rows come from the first evaluation: 310 is the middle of 300, 310 and 320, and
    // 310 / 22.5 = 13.8.
    ASSERT_EQ(std::vector<std::string>(firstRows.end() - 2, firstRows.end()),
              (std::vector<std::string>{"有效力值=310.00", "有效强度=13.8"}));
    {
        // The second specimen's record corrected, a row of an earlier evaluation left twice, and a
        // summary row of another group.
        auto database = storage::Database::open(file.string());
        database.execute("update result2 set str=? where result_name=?", {"290.00", "峰值"});
        database.execute("update result2 set str=? where result_name=?", {"12.9", "强度"});
        database.execute("insert into test_set(name,str) values(?,?)", {"有效力值", "310.00"});
        // The duplicate row for kGroup has the same sjwj as the real one, and the other group's
        // row has its own.
        auto summary = openSummaryDatabase(root());
        insertSummaryRow(summary, {{"wbbh", kGroup}, {"yxlz", "310.00"}, {"sjwj", file.string() + ";"}});
        insertSummaryRow(summary, {{"wbbh", "other"}, {"yxlz", "1.00"}, {"sjwj", "other.mdb;"}});
    }
    // The first evaluation advanced the group number, so it is set back to kGroup for
    // endGroupEarly to find this group.
    panel().setText(FieldId::Edit_bh, kGroup);
    // A new clock value tells the replacing summary row apart from the old one.
    services.now = [] { return std::string("2026-12-10 09:00:00"); };
    endGroupEarly(harness->module, 1, services);

    std::vector<std::string> expectedRows(firstRows.begin(), firstRows.end() - 2);
    // With peaks 300, 290 and 320, the new force is their mean, 303.33, and the strength is 13.5.
    // The old evaluation rows, the duplicate included, are gone.
    expectedRows.insert(expectedRows.end(), {"有效力值=303.33", "有效强度=13.5"});
    EXPECT_EQ(plugin::test::testSetOf(file), expectedRows);
    auto summary = storage::Database::open((root() / "output" / "Normal.mdb").string(), std::string("zup"));
    // Ordered by ID, the other group's row comes first, because both rows of kGroup were removed
    // and the new one was inserted after it.
    storage::Query rows(summary, "Select * from test_result order by ID");
    ASSERT_EQ(rows.rowCount(), 2u);
    EXPECT_EQ(rows.field("sjwj"), "other.mdb;") << "another group's row stays";
    rows.next();
    EXPECT_EQ(rows.field("sjwj"), file.string() + ";");
    EXPECT_EQ(rows.field("zhz2"), "290.000");
    EXPECT_EQ(rows.field("yxlz"), "303.33");
    EXPECT_EQ(rows.field("yxqd"), "13.5");
    EXPECT_EQ(rows.field("date_time"), "2026-12-10 09:00:00");
    EXPECT_EQ(cell(1, 4), "303.33");
    EXPECT_EQ(cell(2, 5), "13.5");
    EXPECT_EQ(panel().text(FieldId::Edit_bh), "2024030500002");
}

TEST_F(CompletionTest, AModulusGroupEvaluatedAgainKeepsOneSetOfItsRows) {
    use("cmodulus");
    // The low and high deformations are set so that the modulus rule can be evaluated.
    panel().setText(FieldId::dbxzh, "0.010");
    panel().setText(FieldId::gbxzh, "0.060");
    for (float peak : {100.0f, 110.0f, 105.0f}) {
        specimen(peak, 1);
    }
    const auto file = groupFile(kGroup, "28");
    const std::vector<std::string> firstRows = plugin::test::testSetOf(file);
    panel().setText(FieldId::Edit_bh, kGroup);
    endGroupEarly(harness->module, 1, services);
    // Evaluating again leaves the same test_set rows, including the rule's two 有效力值 rows, and does
    // not add a second set.
    EXPECT_EQ(plugin::test::testSetOf(file), firstRows);
    EXPECT_EQ(values(file, "有效力值").size(), 2u) << "the modulus rule's own two rows";
    EXPECT_EQ(values(file, "弹性模量").size(), 1u);
    auto summary = storage::Database::open((root() / "output" / "Normal.mdb").string(), std::string("zup"));
    EXPECT_EQ(storage::Query(summary, "Select * from test_result").rowCount(), 1u);
}

// A summary database that cannot take the row: the group file holds no evaluation, the group number
// stays, the error says that 结束一组 evaluates the group again, and once the summary database is
// sound again that gives one whole evaluation.
struct BrokenSummary {
    // The label PrintTo shows for this parameter.
    const char* name;
    // Puts Normal.mdb into a state in which the summary row cannot be written.
    void (*breakIt)(const std::filesystem::path& normal);
};

// googletest calls PrintTo to show the parameter in failure output instead of its raw bytes.
void PrintTo(const BrokenSummary& broken, std::ostream* out) {
    *out << broken.name;
}

// The fixture runs once for each BrokenSummary value listed in INSTANTIATE_TEST_SUITE_P below.
class EvaluationWithBrokenSummary : public CompletionTest,
                                    public ::testing::WithParamInterface<BrokenSummary> {};

TEST_P(EvaluationWithBrokenSummary, StoresNothingAndCanBeRunAgain) {
    use("conccomp");
    // Two specimens finish normally before the database is broken, so only the third specimen's
    // evaluation meets the broken database.
    specimen(300.0f, 1);
    specimen(310.0f, 1);
    const auto file = groupFile(kGroup, "7");
    const std::vector<std::string> rowsBefore = plugin::test::testSetOf(file);
    const auto normal = root() / "output" / "Normal.mdb";
    GetParam().breakIt(normal);

    // start must succeed before finish is called directly.
    ASSERT_GT(start(), 0.0f);
    // guardedCall turns the thrown error into one error dialog and returns the fallback -1.
    const std::int32_t delay =
        plugin::guardedCall(harness->dialogs, std::int32_t{-1}, [&] { return finish(320.0f, 1); });
    EXPECT_EQ(delay, -1);
    ASSERT_EQ(harness->dialogs.errors().size(), 1u);
    const std::string error = harness->dialogs.errors().front();
    EXPECT_TRUE(error.starts_with(kEvaluationIncomplete)) << error;
    EXPECT_NE(error.find(normal.string()), std::string::npos) << error;
    // The third specimen's own rows are stored; only the evaluation step failed.
    EXPECT_TRUE(harness->module.specimenStored()) << "the specimen itself is stored";
    std::vector<std::string> stored = rowsBefore;
    // The expected rows are the earlier ones with the count raised from 2 to 3 and no evaluation
    // rows added.
    std::replace(stored.begin(), stored.end(), std::string("已试验块数=2"), std::string("已试验块数=3"));
    EXPECT_EQ(plugin::test::testSetOf(file), stored) << "no evaluation row";
    EXPECT_EQ(panel().text(FieldId::Edit_bh), kGroup);
    EXPECT_EQ(cell(1, 4), "");
    EXPECT_EQ(cell(2, 5), "");
    EXPECT_TRUE(messages().empty()) << "no 组号+1";

    // remove_all also handles the folder case. The next open creates the database anew from its
    // template.
    std::filesystem::remove_all(normal); // made anew from the template
    endGroupEarly(harness->module, 1, services);
    // Evaluating again appends 310.00, the middle of 300, 310 and 320, and 13.8.
    stored.insert(stored.end(), {"有效力值=310.00", "有效强度=13.8"});
    EXPECT_EQ(plugin::test::testSetOf(file), stored);
    auto summary = storage::Database::open(normal.string(), std::string("zup"));
    storage::Query row(summary, "Select * from test_result");
    ASSERT_EQ(row.rowCount(), 1u);
    EXPECT_EQ(row.field("yxlz"), "310.00");
    EXPECT_EQ(row.field("zhz3"), "320.000");
    EXPECT_EQ(panel().text(FieldId::Edit_bh), "2024030500002");
    EXPECT_EQ(cell(1, 4), "310.00");
    EXPECT_EQ(messages(), (std::vector<std::string>{"组号+1,更改组号|组号+1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Summaries, EvaluationWithBrokenSummary,
    ::testing::Values(BrokenSummary{"damaged",
                                    [](const std::filesystem::path& normal) {
                                        // Fills the file with 4096 copies of one byte, so it is no
                                        // readable database.
                                        std::ofstream(normal, std::ios::binary) << std::string(4096, '\x5a');
                                    }},
                      // Opened, but the row fails after the group file's rows were written.
                      BrokenSummary{"without its table",
                                    [](const std::filesystem::path& normal) {
                                        // Creates a valid database with the password but without
                                        // the test_result table.
                                        storage::Database::create(normal.string(), std::string("zup"));
                                    }},
                      BrokenSummary{"a folder", [](const std::filesystem::path& normal) {
                                        // A folder with an entry inside takes the file's name, so
                                        // it can neither be opened as a file nor removed as an
                                        // empty folder.
                                        std::filesystem::create_directories(normal / "x");
                                    }}));

TEST_F(CompletionTest, WallBrickFlexuralForcesAreStoredInNewtons) {
    use("wallflex");
    // wallflex takes the peak in kN: 2.5 is stored and shown as 2500.00.
    specimen(2.5f);
    const auto file = currentGroupFile();
    EXPECT_EQ(value(file, "result1", "峰值"), "2500.00");
    const float divisor = panel().strengthDivisor();
    // The strength is the kN value divided by the panel's divisor, printed with one decimal.
    EXPECT_EQ(value(file, "result1", "强度"), platform::formatFixed(2.5f / divisor, 1))
        << "from the force in kN";
    EXPECT_EQ(cell(1, 1), "2500.00");
}

TEST_F(CompletionTest, ConcreteBeamOutsideTheLoadLinesIsMarkedOnItsForceOnly) {
    use("concflex");
    // The answer is set before the specimen because the question is asked while the specimen is
    // completed.
    harness->dialogs.answer(DialogAnswer::No);
    specimen(30.0f);
    EXPECT_EQ(harness->dialogs.shown.back().caption, "是否在集中线之内");
    EXPECT_EQ(harness->dialogs.shown.back().text, "是否位于集中载荷作用线之内");
    const auto file = currentGroupFile();
    // Answering No marks only the force with '*'; the strength is stored unmarked.
    EXPECT_EQ(value(file, "result1", "峰值"), "*30.00");
    EXPECT_EQ(value(file, "result1", "强度"), "4.0");
    EXPECT_EQ(cell(1, 1), "*30.00");
    EXPECT_EQ(cell(2, 1), "4.0");
    // Answering Yes leaves the next specimen's force unmarked.
    harness->dialogs.answer(DialogAnswer::Yes);
    specimen(30.0f);
    EXPECT_EQ(value(file, "result2", "峰值"), "30.00");
}

TEST_F(CompletionTest, ElasticModulusFromTheFixedLoadsAndDeformations) {
    use("cmodulus");
    // These inputs appear again below as the 标距, 低变形值 and 高变形值 result rows.
    for (const auto& [id, text] : std::vector<std::pair<FieldId, std::string>>{{FieldId::ddzh, "20"},
                                                                               {FieldId::gdzh, "50"},
                                                                               {FieldId::bju, "150"},
                                                                               {FieldId::dbxzh, "0.010"},
                                                                               {FieldId::gbxzh, "0.060"}}) {
        panel().setText(id, text);
    }
    // The divisor 22.5 is the value of the 面积 row.
    ASSERT_FLOAT_EQ(panel().strengthDivisor(), 22.5f);
    specimen(100.0f);
    const auto file = currentGroupFile();
    auto database = storage::Database::open(file.string());
    storage::Query results(database, "Select * from result1");
    std::vector<std::string> rows;
    for (; !results.eof(); results.next()) {
        rows.push_back(results.field("result_name") + "=" + results.field("str"));
    }
    // The modulus matches (50 − 20) / 22.5 × 150 / (0.060 − 0.010) = 4000. For this plugin the
    // strength row repeats it.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"峰值=100.00", "上屈服力=0.00", "下屈服力=1491.12", "断后标距=12.200",
                                        "面积=22.500", "标距=150.000", "低变形值=0.010", "高变形值=0.060",
                                        "弹性模量=4000.0", "强度=4000.0"}));
    // Here column 1 shows the modulus without decimals and column 2 shows the peak.
    EXPECT_EQ(cell(1, 1), "4000");
    EXPECT_EQ(cell(2, 1), "100.00");

    // With both deformations equal, their difference is zero and the modulus is stored as 0.0.
    panel().setText(FieldId::gbxzh, "0.010");
    specimen(100.0f);
    EXPECT_EQ(value(file, "result2", "弹性模量"), "0.0") << "equal deformations give no finite modulus";
}

TEST_F(CompletionTest, EndingAGroupEarlyMarksTheUntestedRowsAndEvaluatesTheTestedOnes) {
    use("mortcomp");
    specimen(50.0f);
    specimen(60.0f);
    // The group ends after two specimens, so rows 3 to 6 of both columns get '-' for the specimens
    // not tested.
    endGroupEarly(harness->module, 0, services);
    for (int row = 3; row <= 6; ++row) {
        EXPECT_EQ(cell(1, row), "-") << row;
        EXPECT_EQ(cell(2, row), "-") << row;
    }
    const auto file = groupFile(kGroup, "1");
    // 55.00 is the mean of the two tested peaks, 50 and 60. The force shows at column 1 row 7 and
    // the strength at column 2 row 8.
    EXPECT_EQ(value(file, "test_set", "有效力值"), "55.00");
    EXPECT_EQ(cell(1, 7), "55.00");
    EXPECT_EQ(cell(2, 8), value(file, "test_set", "有效强度"));
}

TEST_F(CompletionTest, EndingAGroupWithNoSpecimenStoresInvalid) {
    use("conccomp");
    // A started group with no specimen is evaluated as 无效 for both force and strength.
    ASSERT_GT(start(), 0.0f);
    endGroupEarly(harness->module, 0, services);
    const auto file = groupFile(kGroup, "7");
    EXPECT_EQ(value(file, "test_set", "有效力值"), "无效");
    EXPECT_EQ(value(file, "test_set", "有效强度"), "无效");

    // Calling use again resets the module. Without a start there is no group file, so ending the
    // group writes nothing.
    use("conccomp");
    endGroupEarly(harness->module, 0, services);
    EXPECT_TRUE(std::filesystem::is_empty(root() / "output")) << "no group file: nothing happens";
}

TEST_F(CompletionTest, FetchedTestNumberWritesTheExchangeRowAndStartsDatasave) {
    use("conccomp");
    {
        // The test creates the exchange database and its testdata table with every column as a
        // string; the module only adds rows to it.
        auto exchange = storage::Database::create((root() / "TransDataDB.mdb").string());
        exchange.execute("Create Table testdata(xmid string,grou_table string,synum string,keynum string,"
                         "userid string,Curorder string,testdate string,testtime string,jh_speed string,"
                         "maxload string,endflag string,sb_code string,sy_environment string,size1 string,"
                         "size2 string,size3 string)");
    }
    // Setting shch_flag turns on the exchange rows for this group, and it is cleared once the
    // group is done, as the last check shows.
    harness->module.record().shch_flag = "5aa5";
    harness->module.record().size1 = "150";
    for (float peak : {300.0f, 320.0f, 400.0f}) {
        // Each specimen adds one exchange row and tries to start datasave. Each attempt shows the
        // fileNotFound text after the prefix "error".
        specimen(peak, 0);
    }
    auto exchange = storage::Database::open((root() / "TransDataDB.mdb").string());
    storage::Query rows(exchange, "select * from testdata");
    ASSERT_EQ(rows.rowCount(), 3u);
    EXPECT_EQ(rows.field("Curorder"), "1");
    // The first row carries endflag '#', and the last one carries '!'.
    EXPECT_EQ(rows.field("endflag"), "#");
    EXPECT_EQ(rows.field("userid"), "张三");
    EXPECT_EQ(rows.field("maxload"), "300.00");
    EXPECT_EQ(rows.field("size1"), "150");
    rows.last();
    EXPECT_EQ(rows.field("Curorder"), "3");
    EXPECT_EQ(rows.field("endflag"), "!");
    EXPECT_EQ(rows.field("testdate"), "2026-12-09 08:05:03");
    EXPECT_EQ(pauses, 33);
    const auto shown = messages();
    const std::vector<std::string> expected{"error指定的文件没有找到. |", "error指定的文件没有找到. |",
                                            "组号+1,更改组号|组号+1", "error指定的文件没有找到. |"};
    // The next-group message comes before the third start error, so the group is evaluated before
    // its last exchange row is written.
    EXPECT_EQ(shown, expected) << "the group is evaluated before the last exchange row";
    EXPECT_EQ(value(groupFile(kGroup, "7"), "test_set", "有效力值"), "320.00");
    EXPECT_EQ(harness->module.record().shch_flag, "");
}

TEST_F(CompletionTest, WallBrickExchangeRowCarriesTheForceInKilonewtons) {
    use("wallflex");
    {
        storage::Database::create((root() / "TransDataDB.mdb").string())
            .execute("Create Table testdata(xmid string,grou_table string,synum string,keynum string,userid "
                     "string,Curorder string,testdate string,testtime string,jh_speed string,maxload "
                     "string,endflag string,sb_code string,sy_environment string,size1 string,size2 "
                     "string,size3 string)");
    }
    harness->module.record().shch_flag = "5aa5";
    specimen(2.5f);
    auto exchange = storage::Database::open((root() / "TransDataDB.mdb").string());
    // The exchange row keeps the kN value, 2.50, while the group file stores 2500.00.
    EXPECT_EQ(storage::Query(exchange, "select * from testdata").field("maxload"), "2.50");
}

TEST_F(CompletionTest, AFailedCompletionLeavesNothingOfTheSpecimenAndTheNextOneWorks) {
    use("conccomp");
    ASSERT_GT(start(), 0.0f);
    // Closing the group file lets the test open it and plant a result1 table that clashes with the
    // one finish creates.
    harness->module.closeGroupFile();
    const auto file = groupFile(kGroup, "7");
    {
        auto database = storage::Database::open(file.string());
        database.execute("Create Table result1(result_name string,str string)");
    }
    // The clash makes finish throw. No curve table is left behind, the count stays 0 and the grid
    // stays empty.
    EXPECT_THROW(finish(300.0f), storage::DatabaseError);
    EXPECT_EQ(tables(file), (std::vector<std::string>{"test_set", "result1"}))
        << "no curve table of specimen 1";
    EXPECT_EQ(value(file, "test_set", "已试验块数"), "0");
    EXPECT_EQ(cell(1, 1), "");
    {
        auto database = storage::Database::open(file.string());
        database.execute("drop table result1");
    }
    // With the clash removed, the same specimen completes as specimen 1.
    EXPECT_EQ(finish(300.0f), 0);
    EXPECT_EQ(value(file, "test_set", "已试验块数"), "1");
    EXPECT_EQ(rowsOf(file, "result_point1"), 3);
}

TEST_F(CompletionTest, AKilledCompletionStoresTheWholeSpecimenOrNone) {
    // 50000 curve points make the completion last long enough for the kills to land during it.
    use("conccomp", 50000);
    panel().setText(FieldId::ComboBox_sjks, "24");
    ASSERT_GT(start(), 0.0f);
    harness->module.closeGroupFile();
    const auto file = groupFile(kGroup, "7");
    // Each attempt forks a child that runs finish and kills it after attempt × 40 ms, from 0 up to
    // 280 ms.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                // Exceptions are swallowed, and _exit keeps the child from running the parent's
                // googletest teardown.
                finish(300.0f);
            } catch (...) {
            }
            ::_exit(0);
        }
        // Kills spread from before the copy to after the commit.
        ::usleep(static_cast<useconds_t>(attempt * 40000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        // The count in test_set tells how many specimens are stored. Tables must exist for every k
        // up to that count, and none for k = tested + 1.
        const int tested = std::stoi(value(file, "test_set", "已试验块数"));
        const auto present = tables(file);
        for (int k = 1; k <= tested + 1; ++k) {
            const bool stored = k <= tested;
            const auto has = [&](const std::string& name) {
                return std::find(present.begin(), present.end(), name) != present.end();
            };
            EXPECT_EQ(has("result_point" + std::to_string(k)), stored) << "attempt " << attempt << " k " << k;
            EXPECT_EQ(has("result" + std::to_string(k)), stored) << "attempt " << attempt << " k " << k;
            if (stored) {
                // A stored specimen is whole: all 50000 curve rows and its 6 result rows.
                EXPECT_EQ(rowsOf(file, "result_point" + std::to_string(k)), 50000);
                EXPECT_EQ(rowsOf(file, "result" + std::to_string(k)), 6);
            }
        }
        // The entry of the store is there exactly when the specimen is, once the next start has appended
        // an entry the kill left pending: the chain is whole, the file holds what its last entry recorded.
        auto history = history::StationHistory::open(root());
        // Right after the kill the history chain must check clean, though the group file's entry
        // may still be pending.
        EXPECT_TRUE(history::checkChain(history.entriesFrom(1)).empty()) << "attempt " << attempt;
        const auto found = history::checkGroupFile(history, file).status;
        EXPECT_TRUE(found == history::GroupCheck::Status::Intact
                    || found == history::GroupCheck::Status::Pending)
            << "attempt " << attempt;
        // startStationHistory completes a pending entry without warnings, and after it the group
        // file checks as intact.
        EXPECT_TRUE(history::startStationHistory(root(), "test").warnings.empty()) << "attempt " << attempt;
        EXPECT_TRUE(history::checkChain(history.entriesFrom(1)).empty()) << "attempt " << attempt;
        EXPECT_EQ(history::checkGroupFile(history, file).status, history::GroupCheck::Status::Intact)
            << "attempt " << attempt;
        // The file has one history entry more than it has stored specimens.
        EXPECT_EQ(history.entriesFor(file.filename().string()).size(), static_cast<std::size_t>(tested + 1));
    }
    const int before = std::stoi(value(file, "test_set", "已试验块数"));
    // After all the kills, one more completion still raises the count by one.
    EXPECT_EQ(finish(300.0f), 0);
    EXPECT_EQ(value(file, "test_set", "已试验块数"), std::to_string(before + 1))
        << "the next completion works";
}

} // namespace
} // namespace vamo::evaluation::testing
