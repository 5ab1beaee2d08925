// The report printing's data: the group texts, print_all.mdb, the headings and the curves, as 打  印
// fills them, without drawing.
#include "history/group_hash.h"
#include "host/methods/method_catalogue.h"
#include "host/reports/report_builder.h"
#include "host/reports/report_data.h"
#include "host/reports/report_headings.h"
#include "storage/database.h"
#include "storage/query.h"
#include "tests/support/group_file_fixture.h"
#include "tests/support/temp_station.h"

#include <gtest/gtest.h>

namespace vamo::reports {
namespace {

using methods::MethodId;
using vamo::testing::groupKeys;
using vamo::testing::specimensWithPeaks;
using vamo::testing::writeGroupFile;

// Builds reports of group files in a TempStation with ReportBuilder and checks what each build
// leaves behind, without drawing anything: the rows of print/print_all.mdb, the texts and curves
// of the prepared content, and the texts and paths of the laid-out pages. Before each test, the
// fixture copies the built report templates into the station. Each test writes a group with
// writeGroupFile and then calls build; afterwards print_all.mdb holds that build's specimens.
// Heading tables are set up through HeadingStore as the editor would set them up. The last tests
// cover date display and the report command line, and need no station.
struct ReportData : ::testing::Test {
    vamo::testing::TempStation station;
    std::filesystem::path group = station / "output/SNKY-2024000001$28.mdb";

    void SetUp() override { station.copyBuiltReportTemplates(); }

    PreparedReport build(MethodId method, bool curves, const std::filesystem::path& file) {
        return ReportBuilder(station.folder()).build(file, methods::testMethod(method), curves);
    }
    // Reads one column of print_all in table order, one value per specimen, from the file the last
    // build wrote.
    std::vector<std::string> printAllColumn(const std::string& column) {
        auto database = storage::Database::open((station / "print/print_all.mdb").string());
        storage::Query query(database, "Select * from print_all");
        std::vector<std::string> values;
        for (query.first(); !query.eof(); query.next()) {
            values.push_back(query.field(column));
        }
        return values;
    }
    // Heading tables as the heading editor leaves them.
    void storeHeadings(const methods::TestMethod& method, const HeadingTitles& titles,
                       const std::vector<HeadingRow>& rows) {
        HeadingStore store(station.folder(), method);
        // prepare is called before any titles or rows are stored, both here and in the heading ID
        // test.
        store.prepare();
        store.confirm(titles);
        for (const auto& row : rows) {
            store.store(row);
        }
    }
    // Counts the page texts containing "号曲线", one per laid-out chart, so the count tells how many
    // curves were placed.
    static std::size_t chartTitles(const ReportDocument& document) {
        std::size_t count = 0;
        for (const auto& page : document.pages) {
            for (const auto& text : page.texts) {
                count += text.text.find("号曲线") != std::string::npos ? 1 : 0;
            }
        }
        return count;
    }
};

// Three specimens give three rows numbered 1 to 3. Peaks print with two decimals and strengths
// with one, and the group date is shown with dashes.
TEST_F(ReportData, ThreeSpecimensGiveThreePrintAllRowsAndTheGroupTexts) {
    writeGroupFile(group, groupKeys("普通混凝土抗压", "2024000001"), specimensWithPeaks(3));
    const PreparedReport report = build(MethodId::ConcreteCompression, false, group);

    EXPECT_EQ(printAllColumn("Nu"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(printAllColumn("ID"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(printAllColumn("lz"), (std::vector<std::string>{"300.00", "310.00", "320.00"}));
    EXPECT_EQ(printAllColumn("qd"), (std::vector<std::string>{"13.0", "13.0", "14.0"}));
    EXPECT_EQ(printAllColumn("sjgg"), (std::vector<std::string>(3, "150*150*150")));
    EXPECT_EQ(printAllColumn("qddj"), (std::vector<std::string>(3, "C30")));
    EXPECT_EQ(printAllColumn("sjlq"), (std::vector<std::string>(3, "28")));
    EXPECT_EQ(report.content.specimens.size(), 3u);
    EXPECT_EQ(report.content.texts.at("Text_bh"), "2024000001");
    EXPECT_EQ(report.content.texts.at("Text_rq"), "2024-03-15");
    EXPECT_EQ(report.content.texts.at("Text_name"), "张工");
    EXPECT_EQ(report.content.texts.at("Text_yxqd"), "14.2");
}

// The check code printed in the footer of every delivered template: the first 12 hex digits of the group's
// content hash, which changes with any stored value.
TEST_F(ReportData, TheReportCarriesTheGroupsCheckCode) {
    writeGroupFile(group, groupKeys("普通混凝土抗压", "2024000001"), specimensWithPeaks(3));
    const PreparedReport report = build(MethodId::ConcreteCompression, false, group);
    const std::string code = report.content.texts.at(std::string(checkCodeField));
    // The code must equal checkCode of the group's content hash and be twelve lowercase hex
    // digits.
    EXPECT_EQ(code, history::checkCode(history::groupContentHash(group)));
    EXPECT_EQ(code.size(), 12u);
    EXPECT_EQ(code.find_first_not_of("0123456789abcdef"), std::string::npos) << code;
    // The code must also appear among the first page's texts, which shows that the template places
    // it.
    bool printed = false;
    for (const auto& text : report.document.pages.at(0).texts) {
        printed = printed || text.text == code;
    }
    EXPECT_TRUE(printed) << "the template of 普通混凝土抗压 prints it";

    auto database = storage::Database::open(group.string());
    // Changing one stored peak must change the code of the next build.
    database.execute("update result2 set str='999.00' where result_name='峰值'");
    EXPECT_NE(
        build(MethodId::ConcreteCompression, false, group).content.texts.at(std::string(checkCodeField)),
        code);
}

// print_all.mdb is rebuilt on each build: a table added by another program disappears, and the
// second group's two rows replace the first group's three.
TEST_F(ReportData, PrintingTwiceRebuildsPrintAllFromEmpty) {
    writeGroupFile(group, groupKeys("普通混凝土抗压", "2024000001"), specimensWithPeaks(3));
    build(MethodId::ConcreteCompression, false, group);
    {
        // Something left in the file by another program: gone after the next print.
        auto database = storage::Database::open((station / "print/print_all.mdb").string());
        database.execute("Create Table stray(a string)");
    }
    const auto other = station / "output/SNKY-2024000002$28.mdb";
    writeGroupFile(other, groupKeys("普通混凝土抗压", "2024000002"), specimensWithPeaks(2));
    build(MethodId::ConcreteCompression, false, other);
    EXPECT_EQ(printAllColumn("Nu"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(printAllColumn("ID"), (std::vector<std::string>{"1", "2"}));
    auto database = storage::Database::open((station / "print/print_all.mdb").string());
    EXPECT_EQ(database.tableNames(), std::vector<std::string>{"print_all"});
}

// Fifteen specimens are written and specimen 2's table is dropped, so print_all gets 14 rows, with
// 3 directly after 1. Curves are kept only in the first six slots; slot 2 is empty, which gives
// five chart titles.
TEST_F(ReportData, OnlyExistingSpecimensArePrintedAndOnlyTheFirstSixGetCurves) {
    auto specimens = specimensWithPeaks(15);
    writeGroupFile(group, groupKeys("普通混凝土抗压", "2024000001"), specimens);
    {
        auto database = storage::Database::open(group.string());
        database.execute("drop table result2");
    }
    const PreparedReport report = build(MethodId::ConcreteCompression, true, group);
    const auto numbers = printAllColumn("Nu");
    ASSERT_EQ(numbers.size(), 14u);
    EXPECT_EQ(numbers[1], "3");
    EXPECT_EQ(numbers.back(), "15");
    EXPECT_TRUE(report.content.curves[0].has_value());
    EXPECT_FALSE(report.content.curves[1].has_value()) << "specimen 2 does not exist";
    EXPECT_TRUE(report.content.curves[5].has_value());
    EXPECT_EQ(chartTitles(report.document), 5u) << "curves 1, 3, 4, 5, 6";
    // The first curve starts at 0 s. Its second point is at 0.2 s because run_time is stored in
    // milliseconds, and its greatest force is 300, the first specimen's peak.
    const Curve& first = *report.content.curves[0];
    ASSERT_FALSE(first.empty());
    EXPECT_DOUBLE_EQ(first.front().seconds, 0);
    EXPECT_NEAR(first[1].seconds, 0.2, 1e-9) << "run_time in ms shown in s";
    EXPECT_NEAR(std::max_element(first.begin(), first.end(),
                                 [](const CurvePoint& a, const CurvePoint& b) { return a.force < b.force; })
                    ->force,
                300, 1e-3);
}

// Without curves every slot is empty, no chart title is laid out and no page has paths; the same
// group built with curves gets three titles.
TEST_F(ReportData, WithoutCurvePrintingNoMetafileIsShown) {
    writeGroupFile(group, groupKeys("普通混凝土抗压", "2024000001"), specimensWithPeaks(3));
    const PreparedReport report = build(MethodId::ConcreteCompression, false, group);
    for (const auto& curve : report.content.curves) {
        EXPECT_FALSE(curve.has_value());
    }
    EXPECT_EQ(chartTitles(report.document), 0u);
    for (const auto& page : report.document.pages) {
        EXPECT_TRUE(page.paths.empty());
    }
    EXPECT_EQ(chartTitles(build(MethodId::ConcreteCompression, true, group).document), 3u);
}

// Headings are stored for two methods, so the report must take the wall-brick ones. The template
// check looks for a qddj component on the first page.
TEST_F(ReportData, WallBricksUseTheirTemplateAndTheHeadingsOfPrintQq) {
    storeHeadings(methods::testMethod(MethodId::ConcreteCompression), {"混凝土报告", "检测依据 A"},
                  {{0, "委托单位", "甲", "工程名称", "乙"}});
    storeHeadings(methods::testMethod(MethodId::WallBrickCompression),
                  {"砌墙砖抗压报告", "检测依据 GB/T2542-2012"},
                  {{0, "委托单位", "砖厂", "样品编号", "Q-7"}, {0, "检测地点", "实验室", "", ""}});
    // The wall-brick template differs from the concrete one: its table has no grade column.
    const auto bricks = station / "output/QZKY-B7$28.mdb";
    writeGroupFile(bricks, groupKeys("砌墙砖抗压", "B7"), specimensWithPeaks(3));

    const PreparedReport report = build(MethodId::WallBrickCompression, false, bricks);
    EXPECT_EQ(report.content.texts.at("Text_bt"), "砌墙砖抗压报告");
    EXPECT_EQ(report.content.texts.at("Text_jcyj"), "检测依据 GB/T2542-2012");
    ASSERT_EQ(report.content.headingRows.size(), 2u);
    EXPECT_EQ(report.content.headingRows[0].text2, "Q-7");
    EXPECT_EQ(report.content.headingRows[1].name1, "检测地点");
    bool gradeColumn = false;
    for (const auto& text : report.document.pages.at(0).texts) {
        gradeColumn = gradeColumn || text.component == "qddj";
    }
    EXPECT_FALSE(gradeColumn) << "print/wallcomp.rav was used";

    // Once the wall-brick template is removed, the build throws with the template's path, relative
    // to the station, in the message.
    std::filesystem::remove(station / "print/wallcomp.rav");
    try {
        build(MethodId::WallBrickCompression, false, bricks);
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "print/wallcomp.rav: the report template is missing");
    }
}

// Without a heading database, the report gets placeholder title and basis texts and no rows, and
// printing does not create print_tab.mdb. A database holding only another method's table, or a
// file that is not a database, gives the same placeholder.
TEST_F(ReportData, AMissingHeadingDatabaseOrTablePrintsNoHeading) {
    writeGroupFile(group, groupKeys("普通混凝土抗压", "2024000001"), specimensWithPeaks(1));
    PreparedReport report = build(MethodId::ConcreteCompression, false, group);
    EXPECT_EQ(report.content.texts.at("Text_bt"), "无表头");
    EXPECT_EQ(report.content.texts.at("Text_jcyj"), "无");
    EXPECT_TRUE(report.content.headingRows.empty());
    EXPECT_FALSE(std::filesystem::exists(station / "print/print_tab.mdb")) << "printing never creates it";

    storeHeadings(methods::testMethod(MethodId::ConcreteFlexure), {"抗折", "依据"}, {});
    report = build(MethodId::ConcreteCompression, false, group);
    EXPECT_EQ(report.content.texts.at("Text_bt"), "无表头") << "the file exists, print_ky_bt does not";
    EXPECT_EQ(report.content.texts.at("Text_jcyj"), "无");

    station.write("print/print_tab.mdb", "not a database");
    report = build(MethodId::ConcreteCompression, false, group);
    EXPECT_EQ(report.content.texts.at("Text_bt"), "无表头");
}

// Steel balls fill the specification, grade and age columns with their own values, and Text_yxqd
// shows the valid force with two decimals.
TEST_F(ReportData, SteelBallsPrintDiameterToleranceAndTheValidForce) {
    const auto balls = station / "output/BLCP-G1.mdb";
    writeGroupFile(balls, groupKeys("钢珠抗压", "G1"), specimensWithPeaks(2));
    const PreparedReport report = build(MethodId::SteelBallCompression, false, balls);
    EXPECT_EQ(printAllColumn("sjgg"), (std::vector<std::string>(2, "12.7")));
    EXPECT_EQ(printAllColumn("qddj"), (std::vector<std::string>(2, "G10")));
    EXPECT_EQ(printAllColumn("sjlq"), (std::vector<std::string>(2, "G10")));
    EXPECT_EQ(report.content.texts.at("Text_yxqd"), "45.60");
}

// Quotes in values are stored as text, a missing 强度等级 gives an empty qddj, and of two 试件规格 rows
// the first one counts.
TEST_F(ReportData, QuotesAndMissingKeysAreStoredAsText) {
    vamo::testing::KeyRows keys;
    for (auto& [name, value] : groupKeys("普通混凝土抗压", "it's 1")) {
        if (name == "试件规格") {
            value = "100'100'100";
        }
        if (name != "强度等级") {
            keys.emplace_back(name, value);
        }
    }
    keys.push_back({"试件规格", "other"}); // a second row of a name: the first counts
    writeGroupFile(group, keys, specimensWithPeaks(1));
    const PreparedReport report = build(MethodId::ConcreteCompression, false, group);
    EXPECT_EQ(printAllColumn("sjgg"), std::vector<std::string>{"100'100'100"});
    EXPECT_EQ(printAllColumn("qddj"), std::vector<std::string>{""});
    EXPECT_EQ(report.content.texts.at("Text_bh"), "it's 1");
}

// A template error stops the build, with the file and line in the message, and leaves the previous
// print_all.mdb in place. Once hntky.rav is replaced by a copy of hntkz.rav so a template parses,
// both an empty database and a garbage file as the group throw DatabaseError.
TEST_F(ReportData, ABrokenTemplateOrGroupFileChangesNothing) {
    writeGroupFile(group, groupKeys("普通混凝土抗压", "2024000001"), specimensWithPeaks(3));
    build(MethodId::ConcreteCompression, false, group);
    station.write("print/hntky.rav", "report Report_printall\npage Page_printall size=A9\n");
    try {
        build(MethodId::ConcreteCompression, false, group);
        FAIL() << "no error";
    } catch (const TemplateError& error) {
        EXPECT_STREQ(error.what(), "print/hntky.rav:2: size is A4, A5, B5 or Letter, not \"A9\"");
    }
    EXPECT_EQ(printAllColumn("Nu").size(), 3u) << "print_all.mdb of the last print stays";

    const auto notAGroup = station / "output/SNKY-x.mdb";
    storage::Database::create(notAGroup.string());
    std::filesystem::copy_file(station / "print/hntkz.rav", station / "print/hntky.rav",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_THROW(build(MethodId::ConcreteCompression, false, notAGroup), storage::DatabaseError);
    station.write("output/SNKY-y.mdb", "garbage");
    EXPECT_THROW(build(MethodId::ConcreteCompression, false, station / "output/SNKY-y.mdb"),
                 storage::DatabaseError);
}

// print_all.mdb is still made after both db/temp_mdb files are removed.
TEST_F(ReportData, PrintAllIsMadeEvenWhenTheStationLostItsTemplates) {
    std::filesystem::remove(station / "db/temp_mdb1.mdb");
    std::filesystem::remove(station / "db/temp_mdb2.mdb");
    writeGroupFile(group, groupKeys("普通混凝土抗压", "2024000001"), specimensWithPeaks(2));
    build(MethodId::ConcreteCompression, false, group);
    EXPECT_EQ(printAllColumn("Nu").size(), 2u);
}

// The heading editor changes and removes a row by its ID, and no other row.
TEST_F(ReportData, HeadingRowsAreChangedAndRemovedByTheirIdAlone) {
    HeadingStore store(station.folder(), methods::testMethod(MethodId::ConcreteCompression));
    store.prepare();
    std::vector<std::int64_t> ids;
    // Storing a row with ID 0 adds it and returns its new ID, so three rows get 1, 2 and 3;
    // storing with an existing ID changes that row and returns the same ID.
    for (const char* name : {"委托单位", "工程名称", "施工单位"}) {
        ids.push_back(store.store({0, name, "", "", ""}));
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(store.store({2, "工程名称", "一号楼", "", ""}), 2);
    store.remove(1);
    const auto rows = store.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 2);
    EXPECT_EQ(rows[0].text1, "一号楼");
    EXPECT_EQ(rows[1].name1, "施工单位");
    EXPECT_EQ(rows[1].text1, "");
    // Storing with the ID of a removed row throws instead of adding the row again.
    EXPECT_THROW(store.store({1, "委托单位", "x", "", ""}), storage::DatabaseError) << "row 1 is gone";
}

// An eight-digit date gains dashes, while a seven-digit date, a date that already has dashes and
// an empty text come back unchanged.
TEST(ReportTexts, DatesShowAsYearMonthDay) {
    EXPECT_EQ(displayDate("20120312"), "2012-03-12");
    EXPECT_EQ(displayDate("2012031"), "2012031");
    EXPECT_EQ(displayDate("2012-03-12"), "2012-03-12");
    EXPECT_EQ(displayDate(""), "");
}

// --report and --pdf each need a value and must both be present. --curves is optional and --method
// takes a value. A missing value, an unknown option or a repeated --pdf throws invalid_argument.
TEST(ReportCommandLine, ReadsTheArgumentsAndRefusesWrongOnes) {
    const ReportCommand command =
        parseReportCommand({"--report", "g.mdb", "--curves", "--pdf", "o.pdf", "--method", "钢珠抗压"});
    EXPECT_EQ(command.groupFile, "g.mdb");
    EXPECT_EQ(command.pdfFile, "o.pdf");
    EXPECT_TRUE(command.curves);
    EXPECT_EQ(command.method, "钢珠抗压");
    EXPECT_EQ(reportMethod(command).id, MethodId::SteelBallCompression);
    EXPECT_FALSE(parseReportCommand({"--report", "g.mdb", "--pdf", "o.pdf"}).curves);

    for (const auto& wrong :
         std::vector<std::vector<std::string>>{{"--report", "g.mdb"},
                                               {"--pdf", "o.pdf"},
                                               {"--report", "--pdf", "o.pdf"},
                                               {"--report", "g.mdb", "--pdf", "o.pdf", "--method"},
                                               {"--report", "g.mdb", "--pdf", "o.pdf", "--colour"},
                                               {"--report", "g.mdb", "--pdf", "o.pdf", "--pdf", "p.pdf"}}) {
        EXPECT_THROW(parseReportCommand(wrong), std::invalid_argument) << wrong.back();
    }
    // An unknown method name throws with a message that quotes the name and then lists the
    // methods, starting with 普通混凝土抗压.
    ReportCommand unknown = command;
    unknown.method = "木材抗压";
    try {
        reportMethod(unknown);
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(
            std::string(error.what()).rfind("unknown method \"木材抗压\" (methods: 普通混凝土抗压, ", 0), 0u);
    }
    // isReportCommand looks only at the first argc entries, so with a count of 2 the --report
    // argument is out of reach.
    const char* arguments[] = {"vamodesk", "--pdf", "x", "--report", "y"};
    EXPECT_TRUE(isReportCommand(5, arguments));
    EXPECT_FALSE(isReportCommand(2, arguments));
}

} // namespace
} // namespace vamo::reports
