// The window 打 印 with its second source, the lab database of a real PostgreSQL server, on the offscreen
// platform: the source choice without a setting, switching to the lab database and back, the station
// column and filter, 查看, 打  印 and 导出Excel on lab rows, and a server that does not answer.

#include "host/records/ui/tform_view.h"
#include "host/records/ui/tprint_all_form.h"
#include "tests/host/records/xlsx_sheet.h"
#include "tests/lab/lab_test_station.h"
#include "tests/support/scripted_dialogs.h"
#include "tools/labsync/station_identity.h"
#include "tools/labsync/station_mirror.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace vamo::records::testing {
namespace {

using vamo::lab::testing::freshLabDatabase;
using vamo::lab::testing::writeConcreteGroup;
using vamo::testing::LabServer;
using vamo::testing::TempStation;

// Report actions that only record which group file each print was given. Heading edits do nothing.
struct FakeReports : reports::ReportActions {
    std::vector<std::filesystem::path> printed;
    void print(const std::filesystem::path& groupFile, methods::MethodId, bool) override {
        printed.push_back(groupFile);
    }
    void editHeadings(methods::MethodId) override {}
};

// Today's date in the eight-digit form that group files store.
std::string today() {
    return QDate::currentDate().toString("yyyyMMdd").toStdString();
}

// Two temporary stations, this one and another, share one lab database in the lab tests. The
// window is opened over this station only.
struct LabWindowTest : ::testing::Test {
    TempStation station; // this station: north
    TempStation other; // another station of the lab: south
    vamo::testing::ScriptedDialogs dialogs;
    FakeReports reports;
    std::unique_ptr<Tprint_all_Form> form;

    // Builds the window over this station's folder with the scripted dialogs and the fake reports.
    // Tests write sys_set.ini before calling it.
    void open() { form = std::make_unique<Tprint_all_Form>(station.folder(), dialogs, reports); }
    void nameLabDatabase(const std::string& connection) const {
        // Writes a [lab] section with the connection as its database key, replacing the whole
        // file.
        station.write("sys_set.ini", "[lab]\ndatabase=" + connection + "\n");
    }
    // Connects and claims the station identity read from the folder. It then runs one mirror pass
    // that copies that folder's records into the lab database. Its messages are dropped.
    static void mirror(const TempStation& folder, const std::string& connectionString) {
        lab::PgConnection connection(connectionString);
        lab::StationMirror(
            connection, lab::claimStation(connection, lab::readStationIdentity(folder.folder())),
            folder.folder(), [](const std::string&) {}, 0)
            .pass();
    }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }
    // Until the worker has reported the end of the running query or export.
    void waitUntilIdle() const {
        // Processes events until neither a query nor an export is running, failing the test after
        // 60 seconds.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->querying() && !form->exporting(); }, 60'000));
    }
    void runQuery() const {
        // The query button, found by its object name.
        button("BitBtn_cx")->click();
        waitUntilIdle();
    }
    int rows() const { return form->grid()->model()->rowCount(); }
    std::string cell(int row, int column) const {
        return form->grid()->model()->index(row, column).data().toString().toStdString();
    }
    std::vector<std::string> column(int index) const {
        std::vector<std::string> cells;
        for (int row = 0; row < rows(); ++row) {
            cells.push_back(cell(row, index));
        }
        return cells;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> texts;
        for (const auto& shown : dialogs.shown) {
            if (shown.kind == vamo::testing::ScriptedDialogs::Shown::Kind::Error) {
                texts.push_back(shown.text);
            }
        }
        return texts;
    }
    // The lab entry is item 1 of the source choice's item model; the tests check its enabled flag.
    bool labEntryEnabled() const {
        return qobject_cast<QStandardItemModel*>(form->sourceChoice()->model())->item(1)->isEnabled();
    }
};

// With no [lab] setting, the folder source stays chosen and the lab entry is disabled. Its tooltip
// names the [lab] section and a reader= key, and the station choice is disabled.
TEST_F(LabWindowTest, WithoutALabDatabaseTheEntryIsDisabledAndSaysWhereToSetIt) {
    open();
    EXPECT_EQ(form->sourceChoice()->currentIndex(), 0);
    EXPECT_EQ(form->sourceChoice()->itemText(1), "实验室数据库");
    EXPECT_FALSE(labEntryEnabled());
    const std::string tip = form->sourceChoice()->itemData(1, Qt::ToolTipRole).toString().toStdString();
    EXPECT_NE(tip.find("[lab]"), std::string::npos) << tip;
    EXPECT_NE(tip.find("reader="), std::string::npos) << tip;
    EXPECT_FALSE(form->stationChoice()->isEnabled());
}

TEST_F(LabWindowTest, TheLabSourceListsEveryStationAndViewsPrintsAndExportsItsRows) {
    // Skipped without a lab server. Each station gets a name in its pz_set.ini and one group dated
    // today, then both are mirrored into a fresh database.
    LAB_SERVER_OR_SKIP(server);
    const std::string connection = freshLabDatabase(*server, "lab_window_switch");
    station.write("shangchuan/pz_set.ini", "[peizhi_set]\nsbmc=north\n");
    other.write("shangchuan/pz_set.ini", "[peizhi_set]\nsbmc=south\n");
    writeConcreteGroup(station, "N1", 3, today());
    writeConcreteGroup(other, "S1", 2, today());
    mirror(station, connection);
    mirror(other, connection);
    nameLabDatabase(connection);
    open();
    ASSERT_TRUE(labEntryEnabled());

    runQuery();
    // The folder source comes first and lists only this station's group.
    EXPECT_EQ(column(0), (std::vector<std::string>{"N1"})) << "the station's own folder first";

    // Choosing the lab source clears the rows, shows the station column and disables BitBtn_sc and
    // BitBtn_scqb. It also fills the station choice with one item before the two station names.
    form->sourceChoice()->setCurrentIndex(1);
    ASSERT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(rows(), 0) << "the rows of the other source go";
    EXPECT_FALSE(form->grid()->isColumnHidden(gridStationColumn));
    EXPECT_EQ(form->grid()->model()->headerData(gridStationColumn, Qt::Horizontal).toString(), "站点");
    EXPECT_FALSE(button("BitBtn_sc")->isEnabled());
    EXPECT_FALSE(button("BitBtn_scqb")->isEnabled());
    ASSERT_TRUE(form->stationChoice()->isEnabled());
    ASSERT_EQ(form->stationChoice()->count(), 3);
    EXPECT_EQ(form->stationChoice()->itemText(1), "north");
    EXPECT_EQ(form->stationChoice()->itemText(2), "south");

    // The lab query lists the groups of both stations, with each station's name in its column.
    runQuery();
    EXPECT_EQ(column(0), (std::vector<std::string>{"N1", "S1"}));
    EXPECT_EQ(column(gridStationColumn), (std::vector<std::string>{"north", "south"}));

    // 查看 on the other station's group.
    form->grid()->selectRow(1);
    std::vector<std::string> viewed;
    QTimer::singleShot(0, [&] {
        auto* view = qobject_cast<TForm_view*>(QApplication::activeModalWidget());
        ASSERT_NE(view, nullptr);
        for (const auto& [row, col] : std::vector<std::pair<int, int>>{{1, 1}, {4, 2}, {5, 3}, {6, 2}}) {
            viewed.push_back(view->grid()->item(row, col)->text().toStdString());
        }
        view->close();
    });
    button("BitBtn_ck")->click();
    EXPECT_EQ(viewed, (std::vector<std::string>{"S1", "300.00", "13.0", ""}));

    // 打  印 gets a group file made from the lab's records, named after the station's own file.
    button("BitBtn_dy")->click();
    ASSERT_EQ(reports.printed.size(), 1u);
    EXPECT_TRUE(reports.printed[0].filename().string().ends_with("SNKY-S1$28.mdb")) << reports.printed[0];
    EXPECT_TRUE(std::filesystem::exists(reports.printed[0]));

    const auto workbook = station / "lab.xlsx";
    // The export path question is answered without a dialog. The lab export puts the station in
    // the first column.
    form->setExportFileQuestion([&](const QString&) { return std::optional(workbook); });
    button("BitBtn_dcexcel")->click();
    waitUntilIdle();
    const auto sheet = sheetRows(sheetXml(workbook));
    ASSERT_EQ(sheet.size(), 3u);
    EXPECT_EQ(sheet[0].front(), "站点");
    EXPECT_EQ(sheet[2].front(), "south");

    // The station filter.
    form->stationChoice()->setCurrentIndex(2);
    runQuery();
    EXPECT_EQ(column(0), (std::vector<std::string>{"S1"}));

    // Back to this station's folder.
    form->sourceChoice()->setCurrentIndex(0);
    EXPECT_TRUE(form->grid()->isColumnHidden(gridStationColumn));
    EXPECT_FALSE(form->stationChoice()->isEnabled());
    EXPECT_TRUE(button("BitBtn_sc")->isEnabled());
    runQuery();
    EXPECT_EQ(column(0), (std::vector<std::string>{"N1"}));
    EXPECT_TRUE(errors().empty());
}

// The server fails in two ways: a socket that never exists, and a server stopped after the switch.
// Each case must show one error that starts with the given text and names the socket or the
// server's folder. The folder source must keep working.
TEST_F(LabWindowTest, AServerThatDoesNotAnswerIsNamedAndTheStationsRecordsStillWork) {
    LAB_SERVER_OR_SKIP(server);
    const std::string connection = freshLabDatabase(*server, "lab_window_away");
    writeConcreteGroup(station, "N1", 3, today());
    mirror(station, connection);
    struct Case {
        const char* what;
        std::string setting;
        bool stopAfterSwitching; // the server goes away while the lab source is chosen
        std::string named; // in the message
    };
    const std::vector<Case> cases{
        {"never there", "host=/nonexistent/lab-socket dbname=lab user=station", false,
         "/nonexistent/lab-socket"},
        {"gone after the switch", connection, true, server->folder().string()},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so errors() counts only this case's messages.
        dialogs.shown.clear();
        nameLabDatabase(c.setting);
        open();
        form->sourceChoice()->setCurrentIndex(1);
        // After a successful switch, stopping the server makes the query fail with no rows. The
        // server restarts before the checks, and the source is set back by hand.
        if (c.stopAfterSwitching) {
            ASSERT_EQ(form->sourceChoice()->currentIndex(), 1) << c.what;
            server->stop();
            runQuery();
            server->start();
            EXPECT_EQ(rows(), 0) << c.what;
            form->sourceChoice()->setCurrentIndex(0);
        } else {
            // A server that never answers makes the switch itself fail and return to the folder
            // source.
            EXPECT_EQ(form->sourceChoice()->currentIndex(), 0) << c.what << ": back to the station's records";
            EXPECT_TRUE(form->grid()->isColumnHidden(gridStationColumn)) << c.what;
        }
        const auto shown = errors();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_TRUE(shown[0].starts_with("无法连接实验室数据库")) << shown[0];
        EXPECT_NE(shown[0].find(c.named), std::string::npos) << shown[0];

        // The station's own records still list and print from its output folder.
        runQuery();
        EXPECT_EQ(column(0), (std::vector<std::string>{"N1"})) << c.what;
        form->grid()->selectRow(0);
        button("BitBtn_dy")->click();
        EXPECT_EQ(reports.printed.back(), station / "output/SNKY-N1$28.mdb") << c.what;
    }
}

} // namespace
} // namespace vamo::records::testing
