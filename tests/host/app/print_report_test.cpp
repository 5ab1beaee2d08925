// 打印报告 from the real main window with the real plug-ins: the system state, the plug-in unloaded without
// saving its panel and bound again, and the real record browser listing the station's groups.
#include "host/records/ui/tprint_all_form.h"
#include "platform/ini_file.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace vamo::host::testing {
namespace {

struct PrintReportTest : WindowTest {
    QWidget* dockedPanel() const { return window->panelArea()->findChild<QWidget*>("concflex_form"); }
    QComboBox* gradeChoice() const { return dockedPanel()->findChild<QComboBox*>("ComboBox_qddj"); }
    void printReport() const {
        window->findChild<QToolButton*>("main_print")->click();
        runPostedJobs();
    }
};

TEST_F(PrintReportTest, RebindsThePluginAndShowsTheBrowserWhileTheStateIsPrinting) {
    station.linkBuiltPlugins();
    makeWindow();
    ASSERT_TRUE(window->startUp());
    window->show();
    ASSERT_NE(dockedPanel(), nullptr);
    // Choices on the panel that are not saved, and an armed run whose group file the plug-in holds open.
    gradeChoice()->setCurrentIndex(gradeChoice()->findText("C30"));
    auto* groupNumber = dockedPanel()->findChild<QLineEdit*>("Edit_bh");
    groupNumber->selectAll();
    QTest::keyClicks(groupNumber, "B7-x'");
    control<QPushButton>("test_start_b")->click();
    runPostedJobs();
    ASSERT_EQ(window->run().runState(), RunState::Armed);
    const QPointer<QWidget> oldPanel = dockedPanel();

    std::vector<std::string> seen;
    std::vector<std::string> listed;
    forms.onRecordBrowser = [&] {
        seen = {statusPanel(1),
                "state " + std::to_string(static_cast<int>(window->run().runState())),
                "flag " + std::to_string(window->run().runFlag()),
                window->binding().loaded() ? "loaded" : "not loaded",
                oldPanel.isNull() ? "old panel freed" : "old panel kept",
                "panels "
                    + std::to_string(window->panelArea()->findChildren<QWidget*>("concflex_form").size()),
                gradeChoice()->currentText().toStdString(),
                dockedPanel()->findChild<QLineEdit*>("Edit_bh")->text().toStdString(),
                "saved " + platform::readIniValue(station.settingsFile(), "conccomp_menu", "qddj", "none")};
        // The real browser: today's group that the start created is listed.
        QtHostForms real(station.folder(), dialogs, window.get());
        QTimer::singleShot(0, [&] {
            auto* browser = qobject_cast<Tprint_all_Form*>(QApplication::activeModalWidget());
            ASSERT_NE(browser, nullptr);
            for (auto* button : browser->findChildren<QPushButton*>()) {
                if (button->text() == "查  询") {
                    button->click();
                }
            }
            // The query runs in the browser's worker thread.
            EXPECT_TRUE(QTest::qWaitFor([browser] { return !browser->querying(); }, 60'000));
            const QAbstractItemModel* rows = browser->grid()->model();
            for (int row = 0; row < rows->rowCount(); ++row) {
                listed.push_back(rows->index(row, 7).data().toString().toStdString());
            }
            browser->findChild<QPushButton*>("BitBtn_tc")->click();
        });
        real.recordBrowser(window->loginState());
    };
    printReport();

    EXPECT_EQ(forms.log.back(), "recordBrowser");
    // The panel comes back as it was, the group and the unsaved choice with it, and nothing is saved.
    EXPECT_EQ(seen, (std::vector<std::string>{" 系统状态：打印", "state 0", "flag 0", "loaded",
                                              "old panel freed", "panels 1", "C30", "B7-x'", "saved none"}));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].starts_with("SNKY-")) << listed[0];
    EXPECT_EQ(statusPanel(1), " 系统状态：停止");
    EXPECT_TRUE(window->binding().loaded());
    ASSERT_NE(dockedPanel(), nullptr);
    EXPECT_TRUE(dockedPanel()->isVisible());
    EXPECT_TRUE(dialogs.shown.empty());

    // The window carries on: print again, then another method (the rebound plug-in closes normally).
    printReport();
    EXPECT_EQ(statusPanel(1), " 系统状态：停止");
    window->chooseMethod(methods::MethodId::ConcreteFlexure);
    EXPECT_TRUE(window->binding().loaded());
    EXPECT_EQ(window->panelArea()->findChildren<QWidget*>("concflex_form").size(), 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

} // namespace
} // namespace vamo::host::testing
