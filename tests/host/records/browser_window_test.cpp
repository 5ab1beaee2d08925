// The window 打 印 on the offscreen platform: its controls, the query as the user runs it in the worker
// thread (stopped, the buttons that are off meanwhile, a damaged file, the window closed), 查看, the
// deletes, the report buttons and the Excel export (stopped, the window closed).
#include "history/detail_json.h"
#include "history/group_hash.h"
#include "history/station_check.h"
#include "history/station_history.h"
#include "history/station_start.h"
#include "host/records/record_index.h"
#include "host/records/ui/deleted_groups_dialog.h"
#include "host/records/ui/tform_view.h"
#include "host/records/ui/tprint_all_form.h"
#include "tests/host/records/group_files.h"
#include "tests/host/records/xlsx_sheet.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_station.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace vamo::records::testing {
namespace {

// Drives the record browser window (Tprint_all_Form) on the offscreen platform as a user would,
// through its buttons, combo boxes and grid, and checks the grid, the status panels, the group
// files on disk and the station history. BrowserWindowTest builds a fresh window for each test
// over a temporary station and writes group files into its output folder. ScriptedDialogs answers
// and records every message and input box, and FakeReports records print and heading requests as
// text. Queries and exports run in a worker thread, so a test clicks and then waits with
// waitUntilIdle until the window reports that neither job is running. Modal windows such as the
// view or the deleted groups are inspected through onNextModal, which must be armed before the
// click that opens them.
struct FakeReports : reports::ReportActions {
    std::vector<std::string> calls;
    void print(const std::filesystem::path& groupFile, methods::MethodId method, bool withCurves) override {
        calls.push_back("print " + groupFile.filename().string() + " " + recordName(method) + " "
                        + (withCurves ? "curves" : "plain"));
    }
    void editHeadings(methods::MethodId method) override {
        calls.push_back("headings " + recordName(method));
    }
    static std::string recordName(methods::MethodId method) {
        return std::string(methods::testMethod(method).recordName);
    }
};

// Gives today as yyyyMMdd, the form the tests write test dates in. The window's date pickers open
// on today, so groups written with this date fall in the default range without touching the
// pickers.
std::string today() {
    return QDate::currentDate().toString("yyyyMMdd").toStdString();
}

// Members are built in declaration order, so output can use station. form is declared last, so it
// is destroyed first, before the station, dialogs and reports passed to its constructor.
struct BrowserWindowTest : ::testing::Test {
    vamo::testing::TempStation station;
    // Holds the folder the group files are written to and the window lists. Deletes move files
    // into its deleted subfolder.
    std::filesystem::path output = station / "output";
    vamo::testing::ScriptedDialogs dialogs;
    FakeReports reports;
    std::unique_ptr<Tprint_all_Form> form;

    // Creates a new window for each test, so no rows, selection or user carry over between tests.
    void SetUp() override { form = std::make_unique<Tprint_all_Form>(station.folder(), dialogs, reports); }

    // Each entry of specimens is one specimen's pair of values; the export test shows them under
    // 第N块峰值 and 第N块强度. The default writes no pairs.
    void write(const std::string& name, const Rows& testSet, const Rows& specimens = {}) const {
        writeGroupFile(output / name, testSet, specimens);
    }
    // Groups of today, numbered 1..count.
    void writeTodaysGroups(int count) const {
        // For example, count 2 writes SNKY-1$28.mdb and SNKY-2$28.mdb, with group numbers "1" and
        // "2", both dated today.
        for (int i = 1; i <= count; ++i) {
            write("SNKY-" + std::to_string(i) + "$28.mdb", concreteGroup(std::to_string(i), today()));
        }
    }
    // So many groups of today that the window sees a query or an export over them run, and stops it.
    static constexpr int manyGroups = 10000;
    // Writes one group with one specimen, then copies it manyGroups - 1 times under the SNKY-
    // prefix, so the folder holds manyGroups (10000) group files.
    void writeManyTodaysGroups() const {
        write("SNKY-0$28.mdb", concreteGroup("0", today()), {{"700.1", "31.1"}});
        copyGroupFile(output / "SNKY-0$28.mdb", "SNKY-", manyGroups - 1);
    }
    std::size_t groupFilesLeft() const {
        std::size_t left = 0;
        // Counts only names that begin with SNKY-, so the deleted subfolder and export files are
        // left out. A moved group file no longer counts.
        for (const auto& entry : std::filesystem::directory_iterator(output)) {
            left += entry.path().filename().string().starts_with("SNKY-") ? 1 : 0;
        }
        return left;
    }
    // Until the worker has reported the end of the running query or export.
    void waitUntilIdle() const {
        // Waits on both flags because one helper serves the query and the export. qWaitFor keeps
        // the event loop running, so queued events, such as the window's updates, are delivered
        // while waiting. The 60 s limit leaves room for the 10000-group runs.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->querying() && !form->exporting(); }, 60'000));
    }
    void runQuery() const {
        // The query runs in the worker, so the grid is complete only after waitUntilIdle.
        button("查  询")->click();
        waitUntilIdle();
    }
    // The captions of the buttons (and the source choice) that are on.
    std::vector<std::string> enabledControls() const {
        std::vector<std::string> enabled;
        // Lists the nine captions in a fixed order, so the result compares against a literal
        // vector in that order. The spaces inside each caption must match the button text exactly.
        for (const char* caption : {"查  询", "停止查询", "查     看", "删除当前数据记录",
                                    "删除查询到的数据记录", "打  印", "表头设置", "导出Excel", "退出"}) {
            if (button(QString::fromUtf8(caption))->isEnabled()) {
                enabled.push_back(caption);
            }
        }
        // The source choice is a combo box, not a button, so it is checked separately and, when
        // on, always comes last.
        if (form->sourceChoice()->isEnabled()) {
            enabled.push_back("记录来源");
        }
        return enabled;
    }
    // The hidden files beside the stations's folders (an unfinished workbook would be one).
    std::vector<std::string> hiddenEntries(const std::filesystem::path& folder) const {
        std::vector<std::string> names;
        // Reads only the entries directly in folder, not subfolders, which is where the tests put
        // their export target.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with(".")) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }
    // Matches the full text exactly, and the first match wins. A missing button records a
    // non-fatal failure and returns nullptr, so the test keeps running.
    QPushButton* button(const QString& caption) const {
        for (auto* candidate : form->findChildren<QPushButton*>()) {
            if (candidate->text() == caption) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    template <typename T>
    T* control(const char* name) const {
        // Finds the child by object name, for example Edit_bh1. The type must match too, or the
        // result is nullptr.
        return form->findChild<T*>(name);
    }
    QTableView* grid() const { return form->grid(); }
    // Counts rows in the model rather than the view, so hidden columns stay readable through cell.
    int rows() const { return grid()->model()->rowCount(); }
    std::string cell(int row, int column) const {
        // Reads through the model, so the hidden columns 7 to 9 (the file name among them) can be
        // checked though they are not shown.
        return grid()->model()->index(row, column).data().toString().toStdString();
    }
    std::string header(int column) const {
        return grid()->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
    std::vector<std::string> column(int index) const {
        // Returns one column top to bottom in the model's row order, for example group "10" before
        // "12".
        std::vector<std::string> cells;
        for (int row = 0; row < rows(); ++row) {
            cells.push_back(cell(row, index));
        }
        return cells;
    }
    // As the tests use it, panel 0 holds the job's state, panel 1 its running count and panel 2 a
    // file that could not be read.
    std::string status(int panel) const { return form->statusText(panel).toStdString(); }
    // The group files as the station's start adopts them into its history (every specimen's hash).
    void adoptGroupFiles() const { history::startStationHistory(station.folder(), "test"); }
    // A result of specimen `specimen` changed as another program would.
    static void changeResult(const std::filesystem::path& file, int specimen, const std::string& name,
                             const std::string& value) {
        // Opens the group file directly and rewrites one value in table result<specimen>; specimen
        // 2 updates result2. The window has no part in the change.
        auto database = storage::Database::open(file.string());
        database.execute("update result" + std::to_string(specimen) + " set str=? where result_name=?",
                         {value, name});
    }
    // Runs `check` on the next modal window that opens and closes it.
    template <typename Check>
    void onNextModal(Check check) const {
        // singleShot(0) runs the lambda once the event loop turns, which happens inside the
        // modal's own loop after the click opens it. So this must be called before the click, and
        // check is captured by value because this call returns before the lambda runs.
        QTimer::singleShot(0, [check] {
            QWidget* modal = QApplication::activeModalWidget();
            // An ASSERT failure here returns only from the lambda, skipping check and close.
            ASSERT_NE(modal, nullptr);
            check(modal);
            // Closing ends the modal's loop, so the click that opened it can return to the test.
            modal->close();
        });
    }
};

TEST_F(BrowserWindowTest, OpensWithEveryControlInItsPlace) {
    EXPECT_EQ(form->windowTitle(), "打 印");
    // There are 17 methods. Each item carries the file-name prefix of its groups as data, for
    // example SNKY- at index 0 and ZYJQ- at index 11.
    ASSERT_EQ(form->methodChoice()->count(), 17);
    EXPECT_EQ(form->methodChoice()->currentIndex(), 0);
    EXPECT_EQ(form->methodChoice()->itemText(0), "普通混凝土抗压");
    EXPECT_EQ(form->methodChoice()->itemData(0).toString(), "SNKY-");
    EXPECT_EQ(form->methodChoice()->itemText(11), "蒸压加气砌块抗压");
    EXPECT_EQ(form->methodChoice()->itemData(11).toString(), "ZYJQ-");
    EXPECT_EQ(form->methodChoice()->itemText(16), "钢珠抗压");
    // Kind 1, the date range, is the default, so the number fields start off and the date pickers
    // start on.
    EXPECT_EQ(form->filterKind()->currentIndex(), 1);
    EXPECT_EQ(form->filterKind()->itemText(0), "试验编号");
    EXPECT_EQ(form->filterKind()->itemText(1), "试验日期");
    auto* from = control<QLineEdit>("Edit_bh1");
    auto* to = control<QLineEdit>("Edit_bh2");
    auto* firstDay = control<QDateEdit>("DateTimePicker1");
    auto* lastDay = control<QDateEdit>("DateTimePicker2");
    EXPECT_EQ(from->text(), "1");
    EXPECT_EQ(to->text(), "1");
    EXPECT_FALSE(from->isEnabled());
    EXPECT_TRUE(firstDay->isEnabled());
    EXPECT_EQ(firstDay->date(), QDate::currentDate());
    EXPECT_EQ(lastDay->date(), QDate::currentDate());

    for (const char* caption : {"查  询", "停止查询", "查     看", "删除当前数据记录", "删除查询到的数据记录",
                                "打  印", "表头设置", "导出Excel", "退出"}) {
        ASSERT_NE(button(QString::fromUtf8(caption)), nullptr) << caption;
        EXPECT_TRUE(button(QString::fromUtf8(caption))->isEnabled()) << caption;
    }
    // The print-settings button exists but is hidden, so it is left out of the nine captions
    // checked above.
    EXPECT_TRUE(button("打印设置")->isHidden());
    EXPECT_EQ(control<QCheckBox>("CheckBox_qxdy")->text(), "曲线打印");
    EXPECT_EQ(grid()->model()->columnCount(), 10);
    for (const int hidden : {7, 8, 9}) { // file name, station (shown for the lab database), lab id
        EXPECT_TRUE(grid()->isColumnHidden(hidden)) << hidden;
    }
    EXPECT_EQ(rows(), 0);

    // The kind decides which range is used; both dates go back to today.
    firstDay->setDate(QDate(2012, 3, 12));
    form->filterKind()->setCurrentIndex(0);
    // Kind 0 turns the number range on and both date pickers off.
    EXPECT_TRUE(from->isEnabled());
    EXPECT_TRUE(to->isEnabled());
    EXPECT_FALSE(firstDay->isEnabled());
    EXPECT_FALSE(lastDay->isEnabled());
    EXPECT_EQ(firstDay->date(), QDate::currentDate());
}

TEST_F(BrowserWindowTest, AQueryListsTheGroupsWithTheMethodsHeaders) {
    // Writes two concrete groups under SNKY- and one under BLCP-, all in March 2012. Only the
    // method at index 16 lists BLCP-3.mdb, so the chosen method decides which files are read.
    write("SNKY-12$28.mdb", concreteGroup("12", "20120312"));
    write("SNKY-10$28.mdb", concreteGroup("10", "20120310"));
    write("BLCP-3.mdb", concreteGroup("3", "20120311", "1.2", "钢珠抗压"));
    control<QDateEdit>("DateTimePicker1")->setDate(QDate(2012, 3, 1));
    control<QDateEdit>("DateTimePicker2")->setDate(QDate(2012, 3, 31));
    runQuery();
    EXPECT_EQ(status(0), "查询结束");
    EXPECT_EQ(status(1), "");
    EXPECT_EQ(header(2), "试件品种");
    // Rows come in ascending order, 10 before 12, though group 12 was written first.
    EXPECT_EQ(column(0), (std::vector<std::string>{"10", "12"}));
    EXPECT_EQ(column(6), (std::vector<std::string>{"2012-03-10", "2012-03-12"}));
    EXPECT_EQ(column(7), (std::vector<std::string>{"SNKY-10$28.mdb", "SNKY-12$28.mdb"}));

    form->methodChoice()->setCurrentIndex(16);
    runQuery();
    EXPECT_EQ(header(1), "直径");
    EXPECT_EQ(column(7), (std::vector<std::string>{"BLCP-3.mdb"}));

    form->filterKind()->setCurrentIndex(0);
    // Method 16 is still chosen, so with numbers 1 to 5 only group 3 is a candidate. The date
    // pickers no longer apply.
    control<QLineEdit>("Edit_bh1")->setText("1");
    control<QLineEdit>("Edit_bh2")->setText("5");
    runQuery();
    EXPECT_EQ(column(0), (std::vector<std::string>{"3"}));
}

TEST_F(BrowserWindowTest, WhileAQueryRunsExitIsDisabledAndStoppingKeepsTheRowsFoundAsStopped) {
    // 10000 groups keep the worker busy long enough to see the running state and stop it part-way.
    writeManyTodaysGroups();
    button("查  询")->click();
    EXPECT_TRUE(form->querying());
    EXPECT_EQ(status(0), "正在查询，请等候。。。。");
    // While querying, exit, the source choice and every button that starts a job or changes rows
    // are off.
    EXPECT_EQ(enabledControls(), (std::vector<std::string>{"停止查询", "查     看", "打  印", "表头设置"}));
    // The worker's reports show the count and list the groups as they are found.
    ASSERT_TRUE(QTest::qWaitFor([this] { return rows() > 0; }, 60'000));
    EXPECT_TRUE(status(1).starts_with("正在查询:")) << status(1);
    button("停止查询")->click();
    EXPECT_EQ(enabledControls(),
              (std::vector<std::string>{"停止查询", "查     看", "打  印", "表头设置", "退出"}))
        << "the window may close at once; a new query waits for the end of this one";
    waitUntilIdle();
    EXPECT_EQ(status(0), "查询已停止") << "the rows listed are not every group";
    EXPECT_EQ(status(1), "");
    // The stop lands part-way: some of the 10000 groups are listed, but not all.
    EXPECT_GT(rows(), 0);
    EXPECT_LT(rows(), manyGroups);
    auto files = column(7);
    // Sorting first lets std::unique detect any file listed twice.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(std::unique(files.begin(), files.end()), files.end()) << "every group listed once";
    // All ten controls, the nine buttons and the source choice, are on again.
    EXPECT_EQ(enabledControls().size(), 10u);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BrowserWindowTest, WhileAQueryRunsNoButtonStartsAnotherJobOrChangesTheRows) {
    writeTodaysGroups(12);
    int exportsAsked = 0;
    // Counts the times the export asks for a file. Any ask made during a query would show as a
    // nonzero count.
    form->setExportFileQuestion([&](const QString&) -> std::optional<std::filesystem::path> {
        ++exportsAsked;
        return station / "groups.xlsx";
    });
    // Each pass runs a full query, selects row 0, starts a second query, then clicks the one
    // button under test while it is off. QAbstractButton::click does nothing on a disabled button,
    // so the checks after the wait hold as long as the button stays off.
    for (const char* caption : {"查  询", "删除当前数据记录", "删除查询到的数据记录", "导出Excel"}) {
        runQuery();
        ASSERT_EQ(rows(), 12);
        grid()->selectRow(0);
        // In the 查  询 pass, the button under test is the same one this click uses to start the
        // second query.
        button("查  询")->click();
        ASSERT_TRUE(form->querying());
        EXPECT_FALSE(button(QString::fromUtf8(caption))->isEnabled()) << caption;
        button(QString::fromUtf8(caption))->click();
        // The source choice is off too: a query lists the rows of one source.
        EXPECT_FALSE(form->sourceChoice()->isEnabled()) << caption;
        waitUntilIdle();
        EXPECT_EQ(status(0), "查询结束") << caption;
        auto files = column(7);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files.size(), 12u) << caption;
        EXPECT_EQ(std::unique(files.begin(), files.end()), files.end())
            << caption << ": every group listed once";
        EXPECT_EQ(groupFilesLeft(), 12u) << caption << ": no group deleted";
        EXPECT_EQ(exportsAsked, 0) << caption;
        EXPECT_TRUE(button(QString::fromUtf8(caption))->isEnabled()) << caption;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BrowserWindowTest, ADamagedFileIsNamedInTheStatusBarAndTheOthersAreListed) {
    writeTodaysGroups(2);
    // Writes a file with a group file's name but plain text contents. The query names it in panel
    // 2, finishes normally and shows no dialog.
    std::ofstream(output / "SNKY-9$28.mdb") << "this is not a database";
    runQuery();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(status(2), "无法读取记录文件 SNKY-9$28.mdb");
    EXPECT_EQ(status(0), "查询结束");
    EXPECT_TRUE(button("退出")->isEnabled());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BrowserWindowTest, ViewingWithoutASelectionShowsTheMessageAndAnEmptyWindow) {
    writeTodaysGroups(1);
    runQuery();
    int viewRows = -1;
    // The view still opens with no row selected, empty, and the message is recorded as well.
    onNextModal([&](QWidget* modal) {
        auto* view = qobject_cast<TForm_view*>(modal);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->windowTitle(), "查看");
        viewRows = view->grid()->rowCount();
    });
    button("查     看")->click();
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"选择试验纪录|没选择数据记录"}));
    EXPECT_EQ(viewRows, 0);
}

TEST_F(BrowserWindowTest, ViewingTheSelectedGroup) {
    // Writes two specimens, each a pair of peak and strength.
    write("SNKY-1$28.mdb", concreteGroup("1", today()), {{"700.1", "31.1"}, {"690.2", "30.7"}});
    runQuery();
    grid()->selectRow(0);
    std::vector<std::string> cells;
    onNextModal([&](QWidget* modal) {
        auto* view = qobject_cast<TForm_view*>(modal);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->grid()->rowCount(), 12);
        ASSERT_EQ(view->grid()->columnCount(), 4);
        for (const auto& [row, column] :
             std::vector<std::pair<int, int>>{{0, 2}, {1, 1}, {4, 2}, {5, 3}, {11, 3}}) {
            // The cells picked include the header " 力值 (kN)" with its leading space, the first
            // specimen's peak 700.1 and the second's strength 30.7.
            cells.push_back(view->grid()->item(row, column)->text().toStdString());
        }
        EXPECT_EQ(view->grid()->columnWidth(1), 200);
        EXPECT_NE(view->findChild<QLabel*>("Label1"), nullptr);
    });
    button("查     看")->click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(cells, (std::vector<std::string>{" 力值 (kN)", "1", "700.1", "30.7", "30.5"}));
    // The file is gone: the message again.
    std::filesystem::remove(output / "SNKY-1$28.mdb");
    // An empty check still closes the view if it opens, so the click returns.
    onNextModal([](QWidget*) {});
    button("查     看")->click();
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"选择试验纪录|没选择数据记录"}));
}

TEST_F(BrowserWindowTest, TheDeletesAskForAReasonAndMoveTheFilesAsideButNeverTheHeader) {
    form->setUser({"李四", "Tester"}); // who may delete stays as it was: any user
    for (int i = 1; i <= 3; ++i) {
        write("SNKY-" + std::to_string(i) + "$28.mdb",
              concreteGroup(std::to_string(i), "2012031" + std::to_string(i)));
    }
    control<QDateEdit>("DateTimePicker1")->setDate(QDate(2012, 3, 1));
    runQuery();
    ASSERT_EQ(column(0), (std::vector<std::string>{"1", "2", "3"}));
    button("删除当前数据记录")->click(); // nothing selected: nothing asked, nothing deleted
    EXPECT_EQ(rows(), 3);
    EXPECT_TRUE(dialogs.shown.empty());
    grid()->selectRow(2);
    dialogs.answerInput(std::nullopt); // the reason's box cancelled
    button("删除当前数据记录")->click();
    dialogs.answerInput("   "); // no reason given
    button("删除当前数据记录")->click();
    // A cancelled box deletes nothing and shows nothing. A blank reason deletes nothing and shows
    // the one message.
    EXPECT_EQ(rows(), 3);
    EXPECT_TRUE(std::filesystem::exists(output / "SNKY-3$28.mdb"));
    EXPECT_EQ(dialogs.messages(),
              (std::vector<std::string>{"没有填写删除的原因, 记录未删除。|删除数据记录"}));

    dialogs.answerInput("编号输错");
    button("删除当前数据记录")->click();
    // Deleted files go to output/deleted/<today as yyyy-MM-dd>, whatever the group's own test
    // date.
    const auto deletedToday = output / "deleted" / QDate::currentDate().toString("yyyy-MM-dd").toStdString();
    EXPECT_FALSE(std::filesystem::exists(output / "SNKY-3$28.mdb"));
    EXPECT_TRUE(std::filesystem::exists(deletedToday / "SNKY-3$28.mdb"));
    EXPECT_EQ(column(0), (std::vector<std::string>{"1", "2"}));
    // After the last row is deleted, the selection moves to the row that is now last, index 1.
    EXPECT_EQ(grid()->selectionModel()->selectedRows().front().row(), 1);
    dialogs.answerInput("整批作废");
    button("删除查询到的数据记录")->click();
    EXPECT_EQ(rows(), 0);
    for (const char* name : {"SNKY-1$28.mdb", "SNKY-2$28.mdb"}) {
        EXPECT_FALSE(std::filesystem::exists(output / name)) << name;
        EXPECT_TRUE(std::filesystem::exists(deletedToday / name)) << name;
    }
    // With every row gone, the grid keeps the method's headers and all gridColumns columns.
    EXPECT_EQ(header(2), "强度等级");
    const std::size_t asked = dialogs.shown.size();
    button("删除查询到的数据记录")->click();
    button("删除当前数据记录")->click();
    EXPECT_EQ(dialogs.shown.size(), asked) << "nothing listed: nothing asked";
    EXPECT_EQ(grid()->model()->columnCount(), gridColumns);
    // shown counts input boxes too: the cancelled one, the blank one and its message, then one
    // input for each delete that went through. The last input names the number of listed groups,
    // 2.
    ASSERT_EQ(dialogs.shown.size(), 5u);
    EXPECT_EQ(dialogs.shown[4].text, "删除查询到的 2 组数据记录的原因 (必须填写, 记录移入已删除记录文件夹):");
    EXPECT_TRUE(dialogs.errors().empty());

    std::vector<std::string> deletions;
    // Each moved file leaves one groupDeleted entry with the user from setUser and the reason. The
    // batch delete therefore writes one entry per group, in listed order.
    for (const auto& entry : history::StationHistory::open(station.folder()).entriesFrom(1)) {
        if (entry.kind == history::kind::groupDeleted) {
            deletions.push_back(entry.user + " " + entry.subject + " "
                                + history::detailValue(entry.detail, "reason").value_or(""));
        }
    }
    EXPECT_EQ(deletions,
              (std::vector<std::string>{"李四 SNKY-3$28.mdb 编号输错", "李四 SNKY-1$28.mdb 整批作废",
                                        "李四 SNKY-2$28.mdb 整批作废"}));
}

TEST_F(BrowserWindowTest, OnlyAnAdminIsOfferedTheRestoreOfDeletedGroups) {
    writeTodaysGroups(1);
    runQuery();
    grid()->selectRow(0);
    dialogs.answerInput("测试恢复");
    button("删除当前数据记录")->click();
    ASSERT_EQ(groupFilesLeft(), 0u);
    // The restore button exists even with nobody logged on, but it is on only for the Admin role.
    QPushButton* restore = button("恢复已删除记录");
    ASSERT_NE(restore, nullptr);
    EXPECT_FALSE(restore->isEnabled()) << "nobody logged on";
    form->setUser({"李四", "Tester"});
    EXPECT_FALSE(restore->isEnabled()) << "a Tester";
    EXPECT_EQ(restore->toolTip(), "只有管理员(Admin)才能恢复已删除的记录。");
    form->setUser({"admin", "Admin"});
    EXPECT_TRUE(restore->isEnabled());

    // The window of the deleted groups: its restore is off for a Tester, and refused if pressed anyway.
    events::StationEvents stationEvents(station.folder());
    // Reaches the same deleted files another way, through a deletion built directly on the
    // station's events. The dialog is given the role string, so "Tester" turns its button off.
    GroupDeletion deletion(stationEvents);
    {
        DeletedGroupsDialog window(deletion, "Tester", dialogs);
        ASSERT_EQ(window.list()->rowCount(), 1);
        EXPECT_EQ(window.list()->item(0, 2)->text(), "1");
        EXPECT_EQ(window.list()->item(0, 4)->text(), "测试恢复");
        EXPECT_FALSE(window.restoreButton()->isEnabled());
        window.list()->selectRow(0);
        // restoreSelected is called directly, past the disabled button, and still refuses, leaving
        // the file deleted.
        window.restoreSelected();
        EXPECT_EQ(dialogs.messages().back(), "只有管理员(Admin)才能恢复已删除的记录|恢复已删除记录");
        EXPECT_EQ(groupFilesLeft(), 0u);
    }
    // The Admin's: pressed from the browser, the row selected and restored.
    onNextModal([&](QWidget* modal) {
        auto* window = qobject_cast<DeletedGroupsDialog*>(modal);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "恢复已删除记录");
        EXPECT_TRUE(window->restoreButton()->isEnabled());
        window->list()->clearSelection();
        // The first click, with no selection, only shows a message. The second click restores the
        // one row.
        window->restoreButton()->click(); // nothing selected
        window->list()->selectRow(0);
        window->restoreButton()->click();
        EXPECT_EQ(window->list()->rowCount(), 0);
        EXPECT_EQ(window->restored(), 1);
    });
    restore->click();
    EXPECT_EQ(groupFilesLeft(), 1u);
    const auto messages = dialogs.messages();
    ASSERT_GE(messages.size(), 2u);
    // The second-to-last message is the no-selection one; the last names the restored file.
    EXPECT_EQ(messages[messages.size() - 2], "请选择要恢复的记录|恢复已删除记录");
    EXPECT_EQ(messages.back(), "记录 SNKY-1$28.mdb 已恢复。|恢复已删除记录");
    runQuery();
    EXPECT_EQ(rows(), 1) << "listed again";
    // The restore is written to history under the user logged on in the browser, admin.
    const auto last = history::StationHistory::open(station.folder()).entriesFrom(1).back();
    EXPECT_EQ(last.kind, "group-restored");
    EXPECT_EQ(last.user, "admin");
}

TEST_F(BrowserWindowTest, AGroupChangedOutsideTheProgramIsShownAsSuchAndPrintedOnlyWhenConfirmed) {
    write("SNKY-1$28.mdb", concreteGroup("1", today()), {{"700.1", "31.1"}, {"690.2", "30.7"}});
    // Adopting records each specimen's hash in the history, so the unchanged file shows no warning
    // and one history row.
    adoptGroupFiles();
    runQuery();
    grid()->selectRow(0);
    std::string warning;
    int historyRows = -1;
    onNextModal([&](QWidget* modal) {
        auto* view = qobject_cast<TForm_view*>(modal);
        ASSERT_NE(view, nullptr);
        warning = view->warning()->isHidden() ? "" : view->warning()->text().toStdString();
        historyRows = view->historyList()->rowCount();
    });
    button("查     看")->click();
    EXPECT_EQ(warning, "");
    EXPECT_EQ(historyRows, 1);
    button("打  印")->click();
    EXPECT_EQ(reports.calls.size(), 1u) << "an intact group is printed without a question";
    EXPECT_TRUE(dialogs.shown.empty());

    // Changes specimen 2's peak outside the window, so the view and the print question both name
    // specimen 2.
    changeResult(output / "SNKY-1$28.mdb", 2, "峰值", "720.0");
    onNextModal([&](QWidget* modal) {
        auto* view = qobject_cast<TForm_view*>(modal);
        ASSERT_NE(view, nullptr);
        warning = view->warning()->isHidden() ? "" : view->warning()->text().toStdString();
    });
    button("查     看")->click();
    EXPECT_NE(warning.find("记录文件在程序之外被改动: 第2块试件"), std::string::npos) << warning;
    button("打  印")->click(); // the question answered No
    EXPECT_EQ(reports.calls.size(), 1u);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, "记录已被改动");
    EXPECT_NE(dialogs.shown[0].text.find("第2块试件"), std::string::npos);
    // With the answer set to Yes, the same question lets the second print through.
    dialogs.answer(platform::DialogAnswer::Yes);
    button("打  印")->click();
    EXPECT_EQ(reports.calls.size(), 2u);
}

TEST_F(BrowserWindowTest, ThePrintButtonsHandTheGroupToTheReportPrinting) {
    writeTodaysGroups(2);
    runQuery();
    // With no row selected, the click shows the message and makes no call.
    button("打  印")->click();
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"选择试验纪录|没选择数据记录"}));
    EXPECT_TRUE(reports.calls.empty());
    grid()->selectRow(1);
    // Curve printing is checked, so the print call ends in "curves". Row 1's file name is read
    // from hidden column 7.
    control<QCheckBox>("CheckBox_qxdy")->setChecked(true);
    button("打  印")->click();
    // Heading edits follow the chosen method and need no selected row.
    form->methodChoice()->setCurrentIndex(10);
    button("表头设置")->click();
    form->methodChoice()->setCurrentIndex(12); // the list has 烧结普通砖抗折 before 烧结普通砖抗压
    button("表头设置")->click();
    EXPECT_EQ(reports.calls, (std::vector<std::string>{"print " + cell(1, 7) + " 普通混凝土抗压 curves",
                                                       "headings 砌墙砖抗压", "headings 烧结普通砖抗折"}));
}

TEST_F(BrowserWindowTest, TheListedGroupsAreExportedToExcel) {
    // Uses group names with non-ASCII characters and one group whose strength is 无效, to check that
    // both pass into the sheet unchanged.
    write("SNKY-甲1$28.mdb", concreteGroup("甲-1", "20120310", "30.5"),
          {{"700.1", "31.1"}, {"690.2", "30.7"}});
    write("SNKY-甲2$28.mdb", concreteGroup("甲-2", "20120312", "无效"), {{"500", "22.2"}});
    const auto target = station / "导出.xlsx";
    std::vector<QString> suggestions;
    // The answer has no extension, and the file written is 导出.xlsx.
    form->setExportFileQuestion([&](const QString& suggestion) -> std::optional<std::filesystem::path> {
        suggestions.push_back(suggestion);
        return station / "导出";
    });
    // Before any query nothing is listed, so only the message shows and the file question is not
    // asked; suggestions stays empty until the second export.
    button("导出Excel")->click();
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"没有查询到的数据记录|导出Excel"}));
    dialogs.shown.clear();

    control<QDateEdit>("DateTimePicker1")->setDate(QDate(2012, 3, 1));
    runQuery();
    ASSERT_EQ(rows(), 2);
    button("导出Excel")->click();
    waitUntilIdle();
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_TRUE(suggestions[0].endsWith(".xlsx"));
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(dialogs.messages(),
              (std::vector<std::string>{"已导出2组数据记录到 " + target.string() + "|导出Excel"}));
    const auto rows = sheetRows(sheetXml(target));
    ASSERT_EQ(rows.size(), 3u);
    // A header row comes first, then one row per group. Each specimen adds two cells, so the first
    // group's row has 11 cells and the second, with one specimen, has 9.
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"组号", "龄期", "试件品种", "本组个数", "有效力值", "有效强度",
                                        "试验日期", "第1块峰值", "第1块强度", "第2块峰值", "第2块强度"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"甲-1", "28", "C30", "3", "686.3", "30.5", "2012-03-10",
                                                 "700.1", "31.1", "690.2", "30.7"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"甲-2", "28", "C30", "3", "686.3", "无效", "2012-03-12",
                                                 "500", "22.2"}));
    EXPECT_TRUE(hiddenEntries(station.folder()).empty()) << "no partial file is left";
}

TEST_F(BrowserWindowTest, AnExportShowsItsProgressAndStopQueryCancelsIt) {
    writeManyTodaysGroups();
    runQuery();
    ASSERT_EQ(rows(), manyGroups);
    const auto target = station / "groups.xlsx";
    // Places an older file at the target, so the test can show that a stopped export leaves it
    // untouched.
    std::ofstream(target) << "an older export";
    form->setExportFileQuestion(
        [&](const QString&) -> std::optional<std::filesystem::path> { return target; });
    const std::string listed = std::to_string(manyGroups);
    button("导出Excel")->click();
    EXPECT_TRUE(form->exporting());
    EXPECT_EQ(status(0), "正在导出Excel，请等候。。。。");
    // Panel 1 shows done/listed, starting at 0/10000.
    EXPECT_EQ(status(1), "正在导出:0/" + listed);
    EXPECT_EQ(enabledControls(), (std::vector<std::string>{"停止查询", "查     看", "打  印", "表头设置"}));
    // The export is stopped with the query's stop button.
    button("停止查询")->click();
    waitUntilIdle();
    EXPECT_EQ(status(0), "导出已停止");
    EXPECT_EQ(status(1), "");
    EXPECT_EQ(enabledControls().size(), 10u);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(station.read("groups.xlsx"), "an older export");
    EXPECT_TRUE(hiddenEntries(station.folder()).empty()) << "no partial file is left";

    // Not stopped, it runs to its end.
    button("导出Excel")->click();
    waitUntilIdle();
    EXPECT_EQ(status(0), "导出结束");
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"已导出" + listed + "组数据记录到 "
                                                            + target.string() + "|导出Excel"}));
    // Expects one header row plus one row per group: 10001.
    EXPECT_EQ(sheetRows(sheetXml(target)).size(), static_cast<std::size_t>(manyGroups) + 1);
    EXPECT_TRUE(hiddenEntries(station.folder()).empty());
}

TEST_F(BrowserWindowTest, ClosingTheWindowEndsARunningQueryOrExport) {
    writeManyTodaysGroups();
    const auto target = station / "groups.xlsx";
    struct Case {
        const char* what;
        bool exportRuns; // else a query
        bool destroyAtOnce; // else the window stays until the worker reports the end
    };
    // Four runs cover a query or an export, with the window kept or destroyed. Each builds a new
    // window over the same 10000 files.
    for (const Case& c : {Case{"query, kept", false, false}, Case{"query, destroyed", false, true},
                          Case{"export, kept", true, false}, Case{"export, destroyed", true, true}}) {
        // The new window is built first; the assignment then destroys the previous one.
        form = std::make_unique<Tprint_all_Form>(station.folder(), dialogs, reports);
        form->setExportFileQuestion(
            [&](const QString&) -> std::optional<std::filesystem::path> { return target; });
        // Resets the target each time, so each case proves that its own run left it untouched.
        std::ofstream(target, std::ios::trunc) << "an older export";
        // Shows the window, so close() has a visible window to hide.
        form->show();
        if (c.exportRuns) {
            runQuery();
            ASSERT_EQ(rows(), manyGroups) << c.what;
            button("导出Excel")->click();
        } else {
            button("查  询")->click();
            ASSERT_TRUE(QTest::qWaitFor([this] { return rows() > 0; }, 60'000)) << c.what;
        }
        // close() hides the window at once and ends the job. The checks below hold whether the
        // worker's end is awaited or the window is deleted.
        form->close();
        EXPECT_FALSE(form->isVisible()) << c.what;
        if (c.destroyAtOnce) {
            form.reset(); // waits for the worker, whose reports are dropped with the window
        } else {
            waitUntilIdle();
            EXPECT_EQ(status(0), c.exportRuns ? "导出已停止" : "查询已停止") << c.what;
            if (!c.exportRuns) {
                EXPECT_LT(rows(), manyGroups) << c.what;
            }
        }
        EXPECT_EQ(station.read("groups.xlsx"), "an older export") << c.what;
        EXPECT_TRUE(hiddenEntries(station.folder()).empty()) << c.what << ": no partial file is left";
        // Closing never deletes group files: all 10000 remain.
        EXPECT_EQ(groupFilesLeft(), static_cast<std::size_t>(manyGroups)) << c.what;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

} // namespace
} // namespace vamo::records::testing
