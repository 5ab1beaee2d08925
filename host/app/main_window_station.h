#pragma once

// The parts the main window owns and coordinates; only the window's own sources include this.
#include "host/app/core/curve_database.h"
#include "host/app/core/display_publisher.h"
#include "host/app/core/kept_specimens.h"
#include "host/app/core/plugin_binding.h"
#include "host/app/core/plugin_queue.h"
#include "host/app/core/run_control.h"
#include "host/app/core/specimen_files.h"
#include "host/app/host_forms.h"
#include "host/app/main_window_controls.h"
#include "host/app/run_timers.h"
#include "host/app/tvamo_main.h"
#include "host/controller/live_measurement.h"
#include "host/controller/serial_port.h"
#include "host/controller/station_line.h"
#include "host/events/setting_changes.h"
#include "host/events/station_events.h"
#include "host/users/login.h"

#include <cfenv>
#include <filesystem>
#include <memory>

struct Tvamo_main::Station : private vamo::host::OperatorEntries, private vamo::host::RunAlarms {
    Station(Tvamo_main& window, Environment environment);
    ~Station() override;

    bool startUp();
    void shutdown();
    void chooseMethod(vamo::methods::MethodId method);
    bool chooseMethodOf(const std::string& library);
    void bindTickedMethods();
    void showUploadStatus(bool showGroup);

    // The operator's commands.
    void start();
    void stop();
    void endGroup();
    void printReport();
    void logout();
    void userManagement();
    void parameterSettings();
    void systemParameters();
    void serialSettings();
    void stationConfiguration();
    void keptSpecimens();
    void setDecimals(vamo::settings::DisplayDecimals display, int decimals);

    Tvamo_main& window;
    Environment env;
    std::filesystem::path settingsFile;
    vamo::controller::LiveMeasurement live;
    vamo::serial::SerialPortAdapter serial;
    vamo::controller::StationLine line;
    vamo::host::PluginBinding binding;
    // Everything that enters the plug-in, one job at a time, from the event loop.
    vamo::host::PluginQueue queue;
    vamo::host::CurveDatabase curve;
    vamo::host::StationSpecimenFiles specimenFiles;
    vamo::host::RunTimers timers;
    std::unique_ptr<vamo::host::MainWindowControls> controls;
    std::unique_ptr<vamo::host::RunControl> run;
    std::unique_ptr<vamo::host::KeptSpecimens> kept;
    vamo::host::DisplayPublisher publisher;
    vamo::users::LoginState login;
    // The station's history: the events of the logged-on user.
    vamo::events::StationEvents stationEvents;
    std::fenv_t startFloatingPoint{};
    bool ended = false;
    bool shuttingDown = false;

private:
    // OperatorEntries
    std::string operatorName() const override;
    vamo::host::PanelFields pluginFieldValues() const override;
    // RunAlarms
    void showError(std::string_view text) override;
    void communicationTimeout() override;

    vamo::host::MainWindowCommands commands();
    bool openLine();
    void endProgram();
    // Before the program ends: the held specimens on disk, asking for room while they are not.
    void secureHeldSpecimens();
    // Start-up: the specimens the last run held come back, and the station says how many kept ones wait.
    void recoverEarlierRun();
    void applyTitle(bool setAxes);
    void applyRights();
    void redrawWindow();
    void setStatus(vamo::host::StatusPanel panel, std::string_view text);
    // An event into the history; one that cannot be written is logged and, where the operator acted,
    // shown. The work it records goes on either way.
    void recordEvent(std::string_view kind, const vamo::history::DetailJson& detail, bool operatorActed);
    // A successful log-on (or its end): the user of the events from now on, and the entry.
    void loggedOn();
    void loggingOff();
    // The entries of the settings a dialog changed.
    void recordSettingChanges(vamo::events::SettingWatch& watch);
    void refreshDisplays();
    void publishDisplays();
    // A failed command shows its error in one dialog; the window and both timers carry on.
    template <typename Handler>
    void handled(Handler&& handler) {
        vamo::platform::runShowingError(env.dialogs, handler);
    }
};
