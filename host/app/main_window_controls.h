#pragma once

#include "host/app/run_button_row.h"
#include "host/app/station_status_bar.h"
#include "host/controller/live_measurement.h"
#include "host/methods/method_catalogue.h"
#include "host/settings/sys_settings.h"

#include <array>
#include <filesystem>
#include <functional>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

namespace vamo::host {

class LoadChart;
class RunTimers;

// What the controls ask of the window they sit in.
struct MainWindowCommands {
    std::function<void()> start;
    std::function<void()> stop;
    std::function<void()> endGroup;
    std::function<void()> printReport;
    std::function<void()> exit;
    std::function<void(methods::MethodId)> chooseMethod;
    // The 试验选择 menu opens.
    std::function<void()> methodMenuOpening;
    std::function<void()> logout;
    std::function<void()> userManagement;
    std::function<void()> keptSpecimens;
    std::function<void()> parameterSettings;
    std::function<void()> systemParameters;
    std::function<void()> serialSettings;
    std::function<void()> stationConfiguration;
    // A display's decimals chosen from its pop-up menu, and the decimals in force (to tick the item).
    std::function<void(settings::DisplayDecimals, int)> setDecimals;
    std::function<int(settings::DisplayDecimals)> decimals;
    // The system state in status panel 1 changed.
    std::function<void()> systemStateShown;
};

// The controls of the main window, built into it: the top strip of displays, the load-time chart, the
// plug-in's panel area with the run buttons, the tool bar with the 试验选择 menu and the upload group,
// the menus and the status bar. Each control calls its command; the window decides what it does.
class MainWindowControls {
public:
    MainWindowControls(QMainWindow& window, RunTimers& timers, const std::filesystem::path& stationFolder,
                       MainWindowCommands commands);

    LoadChart& chart() const { return *chart_; }
    RunButtonRow& runButtons() const { return *runButtons_; }
    StationStatusBar& status() const { return *status_; }
    QWidget& panelArea() const { return *panel1_; }
    QMenu& methodMenu() const { return *methodMenu_; }
    QLabel& linkLabel() const { return *linkLabel_; }

    // The values of the top strip and status panel 3.
    void showDisplays(const controller::DisplayTexts& texts);
    // The display fonts for the window's width and the decimals in force.
    void fitDisplayFonts(const controller::MeasurementInputs& inputs);
    // The top strip and the tool bar for the window's width.
    void layOut(int windowWidth, const controller::MeasurementInputs& inputs);

    // The menu's tick marks.
    void tickMethod(methods::MethodId method, bool ticked);
    bool methodTicked(methods::MethodId method) const;
    // The methods in menu order.
    std::vector<methods::MethodId> menuMethods() const;

    // The tool bar and the system menu, usable once start-up has gone through.
    void enableCommands(bool enabled);
    void showUploadGroup(bool visible);
    // press_bd, press_jd, 高级参数 and 用户操作 for the role Admin only; 用户注销 shown for Admin.
    void applyRights(bool admin);

private:
    QWidget* buildTopStrip();
    QMenu* decimalsMenu(settings::DisplayDecimals display, int items);
    void buildToolBar();
    void buildMethodMenu();
    void buildUploadGroup();
    QWidget* buildRightPanel(RunTimers& timers);
    void buildMenus();
    QAction* methodAction(methods::MethodId method) const;

    QMainWindow& window_;
    MainWindowCommands commands_;
    struct Display {
        QWidget* panel = nullptr;
        QLabel* value = nullptr;
    };
    std::array<Display, 6> displays_{}; // force, peak force, strength, peak strength, speed, time
    QWidget* topStrip_ = nullptr;
    LoadChart* chart_ = nullptr;
    QWidget* panel1_ = nullptr;
    std::unique_ptr<RunButtonRow> runButtons_;
    std::unique_ptr<StationStatusBar> status_;
    QToolBar* toolBar_ = nullptr;
    QToolButton* testSelect_ = nullptr;
    QToolButton* mainPrint_ = nullptr;
    QToolButton* endGroup_ = nullptr;
    QToolButton* testExit_ = nullptr;
    std::array<QToolButton*, 3> imageButtons_{}; // press_bd, press_jd, press_dh
    QGroupBox* uploadGroup_ = nullptr;
    QAction* uploadGroupAction_ = nullptr; // the tool bar shows the group through this action
    QLabel* linkLabel_ = nullptr;
    QMenu* methodMenu_ = nullptr;
    struct MethodAction {
        methods::MethodId method;
        QAction* action;
    };
    std::vector<MethodAction> methodActions_; // in menu order
    QMenu* systemMenu_ = nullptr;
    QAction* advancedAction_ = nullptr;
    QAction* userAction_ = nullptr;
    QAction* logoutAction_ = nullptr;
};

} // namespace vamo::host
