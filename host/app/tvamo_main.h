#pragma once

#include "host/app/core/curve_database.h"
#include "host/app/core/display_publisher.h"
#include "host/app/core/plugin_binding.h"
#include "host/app/core/plugin_queue.h"
#include "host/app/core/run_control.h"
#include "host/app/core/specimen_files.h"
#include "host/app/host_forms.h"
#include "host/app/run_button_row.h"
#include "host/app/run_timers.h"
#include "host/app/station_status_bar.h"
#include "host/controller/live_measurement.h"
#include "host/controller/serial_port.h"
#include "host/controller/station_line.h"
#include "host/methods/method_catalogue.h"
#include "host/settings/single_settings.h"
#include "host/users/login.h"
#include "platform/dialogs.h"
#include "platform/station_folder.h"

#include <QMainWindow>

#include <array>
#include <cfenv>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

namespace vamo::host {
class LoadChart;
}

// The main window of the station. It owns the controls, the timers, the serial port and the run, and
// coordinates them; the logic lives in the display-free core (run control, live values, binding).
class Tvamo_main : public QMainWindow, private vamo::host::OperatorEntries, private vamo::host::RunAlarms {
    Q_OBJECT
public:
    struct Environment {
        // dll/ from the program folder; sys_set.ini, db/, shangchuan/ and dev/ from the station folder.
        vamo::platform::StationFolders folders;
        vamo::platform::Dialogs& dialogs;
        vamo::host::HostForms& forms;
        // Gives up the single-instance marker.
        std::function<void()> releaseInstanceLock;
        // Ends the process at once, after the shutdown sequence or a cancelled start.
        std::function<void()> endProcess;
    };

    explicit Tvamo_main(Environment environment);
    ~Tvamo_main() override;

    // The start-up sequence, the login first. False when the program ended during it.
    bool startUp();
    // The one shutdown sequence of every way out.
    void shutdown();
    // The test-method menu's choice of `method`.
    void chooseMethod(vamo::methods::MethodId method);
    // Chooses the method whose plug-in is `library`; true when its panel is shown.
    bool chooseMethodOf(const std::string& library);

    vamo::controller::LiveMeasurement& live() { return live_; }
    vamo::host::RunControl& run() { return *runControl_; }
    vamo::host::PluginBinding& binding() { return binding_; }
    vamo::host::LoadChart& chart() { return *chart_; }
    const vamo::users::LoginState& loginState() const { return login_; }
    QWidget* panelArea() const { return panel1_; }
    QMenu* methodMenu() const { return methodMenu_; }
    vamo::controller::StationLine& line() { return line_; }
    vamo::host::RunTimers& timers() { return timers_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // OperatorEntries
    std::string operatorName() const override;
    std::vector<std::pair<std::string, std::string>> pluginFieldValues() const override;
    // RunAlarms
    void showError(std::string_view text) override;
    void communicationTimeout() override;

    void buildControls();
    QWidget* buildTopStrip();
    void buildToolBar();
    QWidget* buildRightPanel();
    void buildStatusBar();
    void setStatus(vamo::host::StatusPanel panel, std::string_view text) { status_->setStatus(panel, text); }
    void buildMenus();
    QMenu* decimalsMenu(vamo::settings::DisplayDecimals display, int items);

    // Opens the station line, asking for the serial settings while it fails; false when the operator gave
    // up (the port closed).
    bool openLine();
    void refreshDisplays();
    // Copies the displays and the system state to the outside programs.
    void publishDisplays();
    // The display fonts for the window width and the decimals in force (after a resize or a decimals
    // change).
    void fitDisplayFonts();
    // Status panel 4 and, at start-up, the upload group follow 数据上传.
    void applyUploadStatus(bool showGroup);
    void applyTitle(bool setAxes);
    void applyRights();
    // Before the program ends: the held specimens on disk, asking for room while they are not.
    void secureHeldSpecimens();
    void redrawWindow();
    void bindTickedMethods();
    QAction* methodAction(vamo::methods::MethodId method) const;
    void endProgram();

    void onStart();
    void onStop();
    void onEndGroup();
    void onPrintReport();
    void onLogout();
    void onUserManagement();
    void onParameterSettings();
    void onSystemParameters();
    void onSerialSettings();
    // 未归档试件: the kept specimens' window.
    void onKeptSpecimens();
    // Start-up: the specimens the last run held come back, and the station says how many kept ones wait.
    void recoverEarlierRun();
    // A failed command shows its error in one dialog; the window and both timers carry on.
    template <typename Handler>
    void handled(Handler&& handler) {
        vamo::platform::runShowingError(env_.dialogs, handler);
    }

    Environment env_;
    std::filesystem::path settingsFile_;
    vamo::controller::LiveMeasurement live_;
    vamo::serial::SerialPortAdapter serial_;
    vamo::controller::StationLine line_;
    vamo::host::PluginBinding binding_;
    // Everything that enters the plug-in, one job at a time (timers and nested event loops must not
    // enter it twice).
    vamo::host::PluginQueue queue_;
    vamo::host::CurveDatabase curve_;
    vamo::host::StationSpecimenFiles specimenFiles_;
    vamo::host::LoadChart* chart_ = nullptr;
    std::unique_ptr<vamo::host::RunControl> runControl_;
    std::unique_ptr<vamo::host::KeptSpecimens> keptSpecimens_;
    vamo::host::RunTimers timers_;
    vamo::host::DisplayPublisher publisher_;
    vamo::users::LoginState login_;
    std::fenv_t startFloatingPoint_{};
    bool ended_ = false;
    bool shuttingDown_ = false;

    struct Display {
        QWidget* panel = nullptr;
        QLabel* value = nullptr;
    };
    std::array<Display, 6> displays_{}; // force, peak force, strength, peak strength, speed, time
    QWidget* topStrip_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QToolButton* testSelect_ = nullptr;
    QToolButton* mainPrint_ = nullptr;
    QToolButton* endGroup_ = nullptr;
    QToolButton* testExit_ = nullptr;
    std::array<QToolButton*, 3> imageButtons_{}; // press_bd, press_jd, press_dh
    QGroupBox* uploadGroup_ = nullptr;
    QAction* uploadGroupAction_ = nullptr; // the tool bar shows the group through this action
    QLabel* linkLabel_ = nullptr;
    QWidget* panel1_ = nullptr;
    std::unique_ptr<vamo::host::RunButtonRow> runButtons_;
    std::unique_ptr<vamo::host::StationStatusBar> status_;
    QMenu* methodMenu_ = nullptr;
    // The 试验选择 menu's actions, in menu order.
    struct MethodAction {
        vamo::methods::MethodId method;
        QAction* action;
    };
    std::vector<MethodAction> methodActions_;
    QMenu* systemMenu_ = nullptr;
    QAction* advancedAction_ = nullptr;
    QAction* userAction_ = nullptr;
    QAction* logoutAction_ = nullptr;
};
