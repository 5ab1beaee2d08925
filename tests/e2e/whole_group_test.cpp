// Whole groups through the real station code: the main window's run control on its real timers, the
// real plug-ins of the station folder, and loadsim on a pseudo-terminal as COM1 breaking the specimens.
#include "tests/e2e/station_run.h"

#include <QLineEdit>
#include <QTableWidget>

namespace vamo::host::testing {
namespace {

struct WholeGroup : ::testing::Test, StationRun {};

TEST_F(WholeGroup, ThreeConcreteCubesStartByThemselvesAndAreEvaluatedByTheMiddleValue) {
    // Breaks at 300, 320 and 400: 320, the middle value, gives the valid force 320.00 and the
    // strength 14.2 checked below.
    startController("300,320,400", "150");
    ModalAnswerer answerer;
    startStation(methods::MethodId::ConcreteCompression);
    // Read before the run, because after evaluation the panel shows the next group number, checked
    // at the end.
    const std::string firstGroup =
        window->panelArea()->findChild<QLineEdit*>("Edit_bh")->text().toStdString();
    runUntilTheGroupIsEvaluated(60);

    const auto file = groupFileStartingWith("SNKY-" + firstGroup);
    ASSERT_FALSE(file.empty());
    for (int k = 1; k <= 3; ++k) {
        // Each specimen needs more than three curve points and six result rows.
        EXPECT_GT(rows(file, "result_point" + std::to_string(k)), 3u) << "the curve of specimen " << k;
        EXPECT_EQ(rows(file, "result" + std::to_string(k)), 6u);
    }
    EXPECT_EQ(key(file, "已试验块数"), "3");
    EXPECT_EQ(key(file, "有效力值"), "320.00");
    EXPECT_EQ(key(file, "有效强度"), "14.2");
    EXPECT_EQ(key(file, "试验人"), "admin");

    auto summary = storage::Database::open((station / "output/Normal.mdb").string(), std::string("zup"));
    storage::Query row(summary, "Select * from test_result");
    ASSERT_EQ(row.rowCount(), 1u);
    // Breaks are kept here with three decimals, the valid force yxlz with two.
    EXPECT_EQ(row.field("zhz1"), "300.000");
    EXPECT_EQ(row.field("zhz2"), "320.000");
    EXPECT_EQ(row.field("zhz3"), "400.000");
    EXPECT_EQ(row.field("yxlz"), "320.00");

    EXPECT_TRUE(std::filesystem::exists(station / "shangchuan/chart_temp.bmp"));
    EXPECT_TRUE(std::filesystem::exists(station / "shangchuan/chart_temp.jpg"));
    // The only message box of the run is the plug-in's group-number prompt.
    EXPECT_EQ(answerer.texts, (std::vector<std::string>{"组号+1,更改组号"}));
    const std::string nextGroup = window->panelArea()->findChild<QLineEdit*>("Edit_bh")->text().toStdString();
    // The last five characters become 00002, the second group of the run.
    EXPECT_EQ(nextGroup, firstGroup.substr(0, firstGroup.size() - 5) + "00002");
    EXPECT_EQ(dialogs.errors(), std::vector<std::string>{});
}

TEST_F(WholeGroup, SixMortarPrismsWithOneOutlierFollowTheSixSpecimenRule) {
    // Six prisms, five breaking at 50 and one at 70; the 70 is marked as the outlier and the group
    // is evaluated at 50.00.
    startController("50,50,50,50,50,70", "50", "4");
    ModalAnswerer answerer;
    startStation(methods::MethodId::CementMortarCompression);
    runUntilTheGroupIsEvaluated(90);

    const auto file = groupFileStartingWith("SNJS-");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(key(file, "已试验块数"), "6");
    EXPECT_EQ(key(file, "有效力值"), "50.00");
    EXPECT_EQ(key(file, "有效强度"), "31.2");
    auto* grid = window->panelArea()->findChild<QTableWidget*>("StringGrid1");
    ASSERT_NE(grid, nullptr);
    // The sixth break, 70, is shown with a leading * in row 6.
    EXPECT_EQ(grid->item(6, 1)->text(), "*70.00") << "the outlier is marked";
    EXPECT_EQ(grid->item(7, 1)->text(), "50.00");
    auto summary = storage::Database::open((station / "output/Normal.mdb").string(), std::string("zup"));
    storage::Query row(summary, "Select * from test_result");
    ASSERT_EQ(row.rowCount(), 1u);
    // The summary keeps the outlier's value unmarked.
    EXPECT_EQ(row.field("zhz6"), "70.000");
    EXPECT_EQ(row.field("synx"), "水泥胶砂抗压");
    EXPECT_EQ(dialogs.errors(), std::vector<std::string>{});
}

} // namespace
} // namespace vamo::host::testing
