// The 试验选择 menu and binding with the real plug-in libraries of the station folder.
#include "host/methods/method_catalogue.h"
#include "platform/dynamic_library.h"
#include "platform/ini_file.h"
#include "window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QValueAxis>

namespace vamo::host::testing {
namespace {

// Fixture on top of the main-window test base. Its helpers read the method menu and the panel
// docked in the panel area.
struct BindingTest : WindowTest {
    // Links the built plug-in libraries into the station folder before the window is made, so
    // start-up binds real libraries. Start-up must succeed.
    Tvamo_main& startedWithRealPlugins() {
        station.linkBuiltPlugins();
        makeWindow();
        EXPECT_TRUE(window->startUp());
        showAtStationSize();
        return *window;
    }
    // A docked plug-in panel is found by the object name concflex_form inside the panel area; null
    // means no panel is docked.
    QWidget* dockedPanel() const { return window->panelArea()->findChild<QWidget*>("concflex_form"); }
    // The object names of the ticked menu items.
    std::vector<std::string> tickedItems() const {
        std::vector<std::string> ticked;
        for (const QAction* action : window->methodMenu()->actions()) {
            if (action->isChecked()) {
                ticked.push_back(action->objectName().toStdString());
            }
        }
        return ticked;
    }
    // Linear search by object name. It returns null when no item matches, and callers assert
    // against that.
    QAction* menuItem(std::string_view name) const {
        for (QAction* action : window->methodMenu()->actions()) {
            if (action->objectName().toStdString() == name) {
                return action;
            }
        }
        return nullptr;
    }
    // The menu's methods whose plug-in is built.
    static std::vector<methods::MethodId> deliveredMethods() {
        std::vector<methods::MethodId> delivered;
        for (const methods::TestMethod& method : methods::menuMethods()) {
            if (method.delivered) {
                delivered.push_back(method.id);
            }
        }
        return delivered;
    }
};

TEST_F(BindingTest, EveryMenuEntryBindsItsPluginOrReportsItMissing) {
    startedWithRealPlugins();
    // With real plug-ins, start-up binds the default method without showing any dialog.
    ASSERT_TRUE(dialogs.messages().empty()) << "conccomp is bound at start-up";
    // The method menu holds 17 entries, and every catalogue entry must be found among them.
    ASSERT_EQ(window->methodMenu()->actions().size(), 17);
    for (const methods::TestMethod& entry : methods::menuMethods()) {
        // Clearing the dialogs for each entry means each entry's messages are counted on their
        // own.
        dialogs.shown.clear();
        QAction* item = menuItem(entry.menuItem);
        ASSERT_NE(item, nullptr) << entry.menuItem;
        EXPECT_EQ(item->text().toStdString(), entry.caption);
        item->trigger();
        // Triggering the item posts work; running the posted jobs makes the status panel and the
        // ticks show the choice.
        runPostedJobs();
        EXPECT_EQ(statusPanel(0), " 试验类型:" + std::string(entry.statusName)) << entry.menuItem;
        // Exactly one item is ticked, the chosen one, even when its plug-in is missing.
        EXPECT_EQ(tickedItems(), (std::vector<std::string>{std::string(entry.menuItem)}));
        if (!entry.delivered) {
            // A missing plug-in shows 功能无效 twice when chosen, and leaves nothing bound and no
            // panel docked. Pressing 开始 afterwards shows the message once more.
            EXPECT_EQ(dialogs.messages(), (std::vector<std::string>(2, "功能无效|功能无效")))
                << entry.library;
            EXPECT_FALSE(window->binding().loaded()) << entry.library;
            EXPECT_EQ(dockedPanel(), nullptr) << entry.library;
            dialogs.shown.clear();
            control<QPushButton>("test_start_b")->click();
            runPostedJobs();
            EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"功能无效|功能无效"})) << entry.library;
        } else {
            EXPECT_TRUE(dialogs.messages().empty()) << entry.library;
            EXPECT_TRUE(window->binding().loaded()) << entry.library;
            ASSERT_NE(dockedPanel(), nullptr) << entry.library;
            // A delivered plug-in's panel is a child widget, not a separate window, and sits at
            // the top-left of the area. Only one panel with that name exists, so the previous
            // method's panel was removed.
            EXPECT_FALSE(dockedPanel()->isWindow()) << "docked inside Panel1: " << entry.library;
            EXPECT_TRUE(dockedPanel()->isVisible()) << entry.library;
            EXPECT_EQ(dockedPanel()->pos(), QPoint(0, 0)) << entry.library;
            EXPECT_EQ(window->panelArea()->findChildren<QWidget*>("concflex_form").size(), 1)
                << entry.library;
        }
    }
}

TEST_F(BindingTest, UnconfinedTestShowsItsMethodNameAndAeratedBlocksSetTheirAxes) {
    startedWithRealPlugins();
    window->chooseMethod(methods::MethodId::UnconfinedCompression);
    EXPECT_EQ(statusPanel(0), " 试验类型:无侧限");
    window->chooseMethod(methods::MethodId::AeratedBlockCompression);
    // The chart is refreshed before its axes are read. For aerated blocks, force runs 0 to 100 in
    // steps of 10, and time runs 0 to 20 in steps of 2.
    window->chart().refresh();
    EXPECT_EQ(window->chart().forceAxis()->max(), 100);
    EXPECT_EQ(window->chart().forceAxis()->tickInterval(), 10);
    EXPECT_EQ(window->chart().timeAxis()->max(), 20);
    EXPECT_EQ(window->chart().timeAxis()->tickInterval(), 2);
}

TEST_F(BindingTest, ChoosingTheSameMethodAgainReloadsItWithItsSavedChoices) {
    startedWithRealPlugins();
    auto* grade = dockedPanel()->findChild<QComboBox*>("ComboBox_qddj");
    ASSERT_NE(grade, nullptr);
    // The default method's panel starts with strength grade C15.
    EXPECT_EQ(grade->currentText(), "C15");
    grade->setCurrentIndex(grade->findText("C30"));
    // Choosing the bound method again saves the panel's choices under section conccomp_menu in the
    // settings file. The reloaded panel reads C30 back from there, and only one panel exists
    // afterwards.
    window->chooseMethod(methods::MethodId::ConcreteCompression);
    EXPECT_EQ(platform::readIniValue(station.settingsFile(), "conccomp_menu", "qddj", ""), "C30");
    auto* reloaded = dockedPanel()->findChild<QComboBox*>("ComboBox_qddj");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->currentText(), "C30");
    EXPECT_EQ(window->panelArea()->findChildren<QWidget*>("concflex_form").size(), 1);
}

TEST_F(BindingTest, StartUpTakesTheLoadSpeedFromThePlugin) {
    startedWithRealPlugins();
    // 0.3 MPa/s on a 150 by 150 mm face of 22500 mm² is 6750 N/s, which gives the 6.75 kN/s target
    // taken from the plug-in.
    EXPECT_FLOAT_EQ(window->run().speedTarget(), 6.75f) << "0.3 MPa/s on 150*150*150";
    EXPECT_TRUE(control<QPushButton>("test_start_b")->isEnabled());
}

// Nothing of an unloaded plug-in may stay in Qt: with the unloaded libraries' address ranges made
// inaccessible, every later paint and font lookup faults if Qt kept a string, a font family or a
// metaobject of a plug-in.
TEST_F(BindingTest, ChangingMethodsLeavesNothingOfAnUnloadedPluginInQt) {
    // With poisoning on, each library's memory becomes inaccessible when it is unloaded, so any
    // reference Qt kept faults at the next paint. It is switched off again at the end.
    platform::DynamicLibrary::setPoisonOnUnload(true);
    startedWithRealPlugins();
    // Two rounds make sure each delivered library is loaded again after having been unloaded.
    for (int round = 0; round < 2; ++round) {
        for (const methods::MethodId entry : deliveredMethods()) {
            window->chooseMethod(entry);
            ASSERT_NE(dockedPanel(), nullptr) << methods::testMethod(entry).library;
            window->grab(); // paints every label, the panel title with its font included
        }
    }
    // Ends with one more switch and a paint after the last unload.
    window->chooseMethod(methods::MethodId::ConcreteFlexure);
    window->chooseMethod(methods::MethodId::CementMortarCompression);
    window->grab();
    platform::DynamicLibrary::setPoisonOnUnload(false);
}

// A maximized window on a 1280×1024, a 1024×768 and a 2560×1440 screen under a window manager (its
// title bar and frame take about 30 pixels): every field of every panel lies inside the panel area and
// inside the panel itself, which is cut off below its own height.
TEST_F(BindingTest, EveryPanelFieldIsInsideThePanelAreaAtStationScreenSizes) {
    startedWithRealPlugins();
    // Each height is the screen height less 30 for the frame: 1024-30=994, 768-30=738 and
    // 1440-30=1410.
    for (const QSize size : {QSize(1280, 994), QSize(1024, 738), QSize(2560, 1410)}) {
        window->resize(size);
        // Gives the resize time to settle before the panels are checked.
        processEventsFor(50);
        for (const methods::MethodId entry : deliveredMethods()) {
            window->chooseMethod(entry);
            window->grab(); // a paint fits the panel to its area
            QWidget* area = window->panelArea();
            auto* group = dockedPanel()->findChild<QWidget*>("GroupBox1");
            ASSERT_NE(group, nullptr);
            // Only the direct children of GroupBox1 are checked, and fields hidden in the window
            // are skipped.
            for (QWidget* field : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (field->isVisibleTo(window.get())) {
                    // The field's rectangle is taken in panel-area coordinates. `seen` is the part
                    // of the panel inside the area, and the field must lie wholly within it.
                    const QRect inArea(field->mapTo(area, QPoint(0, 0)), field->size());
                    const QRect seen = area->rect() & dockedPanel()->geometry();
                    EXPECT_TRUE(seen.contains(inArea))
                        << "method " << methods::testMethod(entry).library << ", "
                        << field->objectName().toStdString() << " at " << size.width() << "x" << size.height()
                        << ": field bottom " << inArea.bottom() << ", area height " << area->height()
                        << ", panel height " << dockedPanel()->height();
                }
            }
        }
    }
}

TEST_F(BindingTest, OpeningTheMethodMenuAbandonsAnArmedRun) {
    startedWithRealPlugins();
    // Pressing 开始 arms a run.
    control<QPushButton>("test_start_b")->click();
    runPostedJobs();
    ASSERT_EQ(window->run().runState(), RunState::Armed);
    // Emits the menu's aboutToShow signal directly, as opening the menu would.
    QMetaObject::invokeMethod(window->methodMenu(), "aboutToShow");
    EXPECT_EQ(window->run().runState(), RunState::Idle);
    EXPECT_EQ(window->run().runFlag(), false);
}

} // namespace
} // namespace vamo::host::testing
