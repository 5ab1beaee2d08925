/*
 * The main window owns a Station that builds and wires the station's parts and runs start-up and
 * shutdown; the window's own methods only forward to it. Serial bytes go to the station line,
 * whose frames update the live measurement, whose listener refreshes and publishes the displays.
 * RunTimers drive the run control, which reports through the run buttons, the status bar and the
 * Station itself. startUp is called once after construction, and flags keep a second shutdown from
 * doing anything.
 */
#include "host/app/tvamo_main.h"

#include "host/app/core/server_link.h"
#include "host/app/core/station_texts.h"
#include "host/app/load_chart.h"
#include "host/app/main_window_station.h"
#include "host/app/panel_area.h"
#include "host/settings/sys_set_file.h"
#include "host/settings/sys_set_names.h"
#include "platform/log.h"
#include "platform/ui/maximize.h"
#include "platform/ui/qt_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineSeries>

#include <thread>

using namespace vamo;
using vamo::platform::qt;

Tvamo_main::Tvamo_main(Environment environment)
    : station_(std::make_unique<Station>(*this, std::move(environment))) {
}

Tvamo_main::~Tvamo_main() = default;

bool Tvamo_main::startUp() {
    return station_->startUp();
}

void Tvamo_main::shutdown() {
    station_->shutdown();
}

void Tvamo_main::chooseMethod(methods::MethodId method) {
    station_->chooseMethod(method);
}

bool Tvamo_main::chooseMethodOf(const std::string& library) {
    return station_->chooseMethodOf(library);
}

controller::LiveMeasurement& Tvamo_main::live() {
    return station_->live;
}

host::RunControl& Tvamo_main::run() {
    return *station_->run;
}

host::PluginBinding& Tvamo_main::binding() {
    return station_->binding;
}

host::LoadChart& Tvamo_main::chart() {
    return station_->controls->chart();
}

const users::LoginState& Tvamo_main::loginState() const {
    return station_->login;
}

QWidget* Tvamo_main::panelArea() const {
    return &station_->controls->panelArea();
}

QMenu* Tvamo_main::methodMenu() const {
    return &station_->controls->methodMenu();
}

controller::StationLine& Tvamo_main::line() {
    return station_->line;
}

host::RunTimers& Tvamo_main::timers() {
    return station_->timers;
}

// shutdown() returns at once if it already ran or the program has ended, so a close after the exit
// command or after endProgram does no second shutdown.
void Tvamo_main::closeEvent(QCloseEvent* event) {
    station_->shutdown();
    event->accept();
}

void Tvamo_main::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    station_->controls->layOut(width(), station_->live.inputs());
}

void Tvamo_main::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // false: only the status text; startUp shows or hides the upload group.
    station_->showUploadStatus(false);
}

// run is made in the body, after timers, so the timer steps must not run before the constructor
// ends; timers.start() is only called from startUp. The lambdas capture this and reach line, live
// and run only when they are called.
Tvamo_main::Station::Station(Tvamo_main& mainWindow, Environment environment)
    : window(mainWindow),
      env(std::move(environment)),
      settingsFile(settings::sysSetPath(env.folders.station)),
      serial([this](const std::uint8_t* bytes, std::size_t count) { line.deliver(bytes, count); }),
      line(serial, settingsFile, env.folders.station,
           [this](const controller::MeasurementFrame& frame) { live.applyFrame(frame); }),
      binding(env.folders.program / "dll", env.dialogs),
      queue(binding, [this](std::function<void()> job) { QTimer::singleShot(0, &window, std::move(job)); }),
      curve(env.folders.station / "db"),
      specimenFiles(env.folders.station),
      timers([this](host::RunClock::time_point at) { return run->tick(at); },
             [this](host::RunClock::time_point at) { return run->second(at); },
             [this](std::string_view text) { showError(text); }),
      stationEvents(env.folders.station) {
    window.setObjectName("vamo_main");
    // controls is built before run because run takes the chart, the run buttons and the status bar
    // from it.
    controls = std::make_unique<host::MainWindowControls>(window, timers, env.folders.station, commands());
    // The Station is passed twice, for the two interfaces whose methods close this file. The last
    // argument reloads sys_set from the settings file on each call.
    run = std::make_unique<host::RunControl>(host::RunParts{live, binding, queue, curve, controls->chart(),
                                                            specimenFiles, controls->runButtons(),
                                                            controls->status(), *this, *this, line},
                                             [this] { return settings::load_sys_set(settingsFile); });
    specimenFiles.setEvents(&stationEvents);
    kept = std::make_unique<host::KeptSpecimens>(specimenFiles, *run, &stationEvents);
    // The plug-in binding calls back into the station to rebind, to choose a method by library, to
    // read the panel's fields and when the plug-in is freed.
    binding.setRebind([this] { bindTickedMethods(); });
    binding.setMethodBinder([this](const std::string& library) { return chooseMethodOf(library); });
    binding.setPanelReader([this] { return host::pluginFieldValues(controls->panelArea()); });
    binding.setIdleListener([this] { queue.pluginFreed(); });
    // Whatever the plug-in left in the panel area goes before its library is unloaded.
    binding.setPanelCleanup([this] { host::freePanelArea(controls->panelArea()); });
    live.setListener([this](controller::FrameType) { refreshDisplays(); });
    window.setWindowTitle(QStringLiteral("压力机试验系统"));
    window.resize(1280, 800);
    // Until start-up has gone through, the tool bar and the system menu are not usable.
    controls->enableCommands(false);
}

Tvamo_main::Station::~Station() {
    // Stopping the timers first keeps their steps from reaching run or the plug-in while it is
    // unloaded.
    timers.end();
    // The plug-in's panel lives among the window's children: let the plug-in free it before its library
    // goes.
    try {
        binding.closeAndUnload();
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Plugin, error.what());
    }
}

host::MainWindowCommands Tvamo_main::Station::commands() {
    host::MainWindowCommands commands;
    commands.start = [this] { start(); };
    commands.stop = [this] { stop(); };
    commands.endGroup = [this] { endGroup(); };
    commands.printReport = [this] { printReport(); };
    commands.exit = [this] { shutdown(); };
    commands.chooseMethod = [this](methods::MethodId method) {
        // Menu choices are submitted to queue instead of running here; queue was given a poster
        // that runs jobs through a zero-delay timer on the window.
        queue.submit([this, method] { chooseMethod(method); });
    };
    commands.methodMenuOpening = [this] { run->abandonRun(); };
    commands.logout = [this] { logout(); };
    commands.userManagement = [this] { userManagement(); };
    commands.keptSpecimens = [this] { keptSpecimens(); };
    commands.parameterSettings = [this] { parameterSettings(); };
    commands.systemParameters = [this] { systemParameters(); };
    commands.serialSettings = [this] { serialSettings(); };
    commands.stationConfiguration = [this] { stationConfiguration(); };
    commands.setDecimals = [this](settings::DisplayDecimals display, int decimals) {
        setDecimals(display, decimals);
    };
    commands.decimals = [this](settings::DisplayDecimals display) { return live.decimals(display); };
    commands.systemStateShown = [this] { publishDisplays(); };
    return commands;
}

bool Tvamo_main::Station::startUp() {
    // Floating-point exceptions are masked on this platform already; the mode is kept to restore it at exit.
    std::fegetenv(&startFloatingPoint);

    // A failed login ends the program at once; nothing else has been started yet.
    if (!env.forms.login(login)) {
        endProgram();
        return false;
    }
    // The settings are read before the window shows, so that its status bar is right from the start.
    handled([&] { run->applySettings(settings::load_sys_set(settingsFile)); });
    // The window is up before any step that can wait for the operator (port errors, the upload
    // program's message), so that every box of those steps has the station behind it.
    platform::maximizeOnShow(window);
    window.show();
    loggedOn();

    auto& buttons = controls->runButtons();
    // Defaults before the plug-in is known: 自动采集 ticked, the spare series hidden, and 开始 disabled
    // until a speed target is set below.
    buttons.autoStart().setChecked(true);
    controls->chart().spareSeries()->setVisible(false);
    buttons.setStartEnabled(false);
    setStatus(host::StatusPanel::System, host::systemStateStopped);
    run->abandonRun();

    // Concrete compression is the method chosen at every start, and its plug-in is bound now.
    chooseMethod(methods::MethodId::ConcreteCompression);

    // A false answer, after whatever openOrAskForSettings asked of the operator, ends the program.
    if (!openLine()) {
        endProgram();
        return false;
    }

    // Let the controller settle after the port opened; its answers wait in the port meanwhile.
    std::this_thread::sleep_for(host::RunTimers::tickPeriod);

    publisher.open();

    timers.start();
    recoverEarlierRun();

    // Without a plug-in or its speed, start-up still succeeds, but 开始 and the commands stay
    // disabled, so the window shows the state without letting a run begin.
    if (!binding.loaded()) {
        binding.reportUnavailable();
        return true;
    }
    const auto speed = binding.speed();
    if (!speed) {
        return true;
    }
    run->setSpeedTarget(host::toThreeDecimals(*speed));

    controls->fitDisplayFonts(live.inputs());
    showUploadStatus(true);
    applyTitle(true);

    buttons.setStartEnabled(true);
    controls->enableCommands(true);

    controls->linkLabel().setText(qt(host::linkLabelUnknown));
    // The upload program starts only when the switch is exactly 1; a message it returns is shown
    // to the operator.
    if (run->settings().uploadSwitch == 1) {
        handled([&] {
            if (const auto message = host::startUploadProgram(env.folders.station, env.folders.program)) {
                env.dialogs.message(*message, "");
            }
        });
    }
    // The one-second timer was started above; this restarts it only if one of its steps answered
    // false meanwhile.
    timers.ensureSecondRunning();
    return true;
}

bool Tvamo_main::Station::openLine() {
    return line.openOrAskForSettings(env.dialogs, [this] { return env.forms.serialSettings(); });
}

void Tvamo_main::Station::endProgram() {
    // A start that ends early: release the marker, tell the upload program, end at once.
    ended = true;
    // With ended set, any later shutdown() returns at once, for example from the close event that
    // follows.
    timers.end();
    if (env.releaseInstanceLock) {
        env.releaseInstanceLock();
    }
    try {
        host::writeEndFlag(env.folders.station, "0");
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Link, error.what());
    }
    if (env.endProcess) {
        env.endProcess();
    }
}

void Tvamo_main::Station::shutdown() {
    // shuttingDown is set before any step, so a shutdown requested again while a box below is open
    // returns at once.
    if (ended || shuttingDown) {
        return;
    }
    shuttingDown = true;
    loggingOff();
    publisher.close();
    // The floating-point environment saved in startUp is put back before the plug-in and the other
    // parts are closed.
    std::fesetenv(&startFloatingPoint);
    // Only the tick stops here; the one-second timer keeps running until endProgram ends both.
    timers.stopTick();
    // Specimens are secured before the line and the curve close, and this call returns only once
    // none is left unwritten.
    secureHeldSpecimens();
    line.close();
    curve.close();
    try {
        binding.closeAndUnload();
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Plugin, error.what());
    }
    endProgram();
}

void Tvamo_main::Station::secureHeldSpecimens() {
    // Every specimen the run holds goes with the program into its journal, which the next start brings
    // back; one that cannot be written (a full disk) keeps the program from ending until it can.
    for (;;) {
        // An exception counts as one error, so it too brings up the box and another try.
        std::vector<std::string> errors;
        try {
            errors = run->secureHeldSpecimens();
        } catch (const std::exception& error) {
            errors.emplace_back(error.what());
        }
        if (errors.empty()) {
            return;
        }
        std::string text = "试样只保存在内存中, 无法写入文件, 程序不能退出:";
        for (const auto& error : errors) {
            platform::logWarning(platform::LogArea::Run, "a held specimen cannot be written: " + error);
            text += "\n" + error;
        }
        text += "\n请腾出磁盘空间后按“确定”重试。";
        env.dialogs.message(text, "错误");
    }
}

void Tvamo_main::Station::showUploadStatus(bool showGroup) {
    const int upload = run->settings().uploadSwitch;
    setStatus(host::StatusPanel::Upload, host::uploadStatusText(upload));
    if (showGroup) {
        controls->showUploadGroup(upload == 1);
    }
}

void Tvamo_main::Station::applyTitle(bool setAxes) {
    // Reads the caption from the file each time, so a change made in 系统参数 shows at the next call.
    const std::string caption = settings::readSystemParams1(settingsFile).rangeCaption;
    window.setWindowTitle(qt(host::windowTitle(caption)));
    if (setAxes && host::isSystemRange(caption)) {
        run->showSystemRange();
    }
}

void Tvamo_main::Station::redrawWindow() {
    // Redraws the whole window after a dialog changed settings or a panel was docked.
    window.update();
    if (QWidget* central = window.centralWidget()) {
        central->update();
    }
}

void Tvamo_main::Station::setStatus(host::StatusPanel panel, std::string_view text) {
    controls->status().setStatus(panel, text);
}

void Tvamo_main::Station::chooseMethod(methods::MethodId method) {
    // Ticks the chosen method and unticks every other menu entry before binding.
    for (const methods::MethodId entry : controls->menuMethods()) {
        controls->tickMethod(entry, entry == method);
    }
    const methods::TestMethod& chosen = methods::testMethod(method);
    recordEvent(history::kind::methodChosen,
                history::DetailJson().text("method", chosen.statusName).text("library", chosen.library),
                false);
    bindTickedMethods();
}

void Tvamo_main::Station::recordEvent(std::string_view kind, const history::DetailJson& detail,
                                      bool operatorActed) {
    // Only events the operator started report a failure to record them; for the others the error
    // is not shown.
    if (const auto error = stationEvents.record(kind, detail); error && operatorActed) {
        env.dialogs.error(events::notRecordedText(*error));
    }
}

void Tvamo_main::Station::loggedOn() {
    stationEvents.setUser(login.userName);
    recordEvent(history::kind::logOn, history::DetailJson().text("role", login.role), true);
}

void Tvamo_main::Station::loggingOff() {
    // If nobody is logged on, or the user has already logged off, nothing is recorded, so repeated
    // calls record one log-off.
    if (stationEvents.user().empty()) {
        return;
    }
    recordEvent(history::kind::logOff, history::DetailJson(), false);
    stationEvents.setUser({});
}

void Tvamo_main::Station::recordSettingChanges(events::SettingWatch& watch) {
    const auto errors = watch.finish();
    if (!errors.empty()) {
        env.dialogs.error(events::notRecordedText(errors.front()));
    }
}

bool Tvamo_main::Station::chooseMethodOf(const std::string& library) {
    const methods::TestMethod* method = methods::findByLibrary(library);
    if (method == nullptr) {
        return false;
    }
    chooseMethod(method->id);
    // For a known library, the answer is whether binding has a panel after the method was chosen;
    // an unknown library changes nothing and gives false.
    return binding.hasPanel();
}

void Tvamo_main::Station::bindTickedMethods() {
    const auto menu = controls->menuMethods();
    // Binds every ticked entry of the menu in order, and a ticked radio-group method unticks the
    // group's other members when it is reached. For example, with A and B both ticked in the group
    // and C ticked outside it, A is bound, B is then unticked and skipped, and C is bound too.
    for (const methods::MethodId entry : menu) {
        if (!controls->methodTicked(entry)) {
            continue;
        }
        const methods::TestMethod& method = methods::testMethod(entry);
        if (method.inRadioGroup) {
            for (const methods::MethodId other : menu) {
                if (methods::testMethod(other).inRadioGroup) {
                    controls->tickMethod(other, other == entry);
                }
            }
        }
        if (method.ownChartAxes) {
            run->showMethodAxes(*method.ownChartAxes);
        }
        setStatus(host::StatusPanel::Method, host::methodStatusText(method.statusName));
        // The window is redrawn only when bind answers true.
        handled([&] {
            if (binding.bind(std::string(method.library), &controls->panelArea())) {
                redrawWindow();
            }
        });
    }
}

void Tvamo_main::Station::refreshDisplays() {
    controls->showDisplays(live.texts());
    publishDisplays();
}

void Tvamo_main::Station::publishDisplays() {
    // Publishes the display texts with the System panel's text, read back from the status bar.
    publisher.publish(live.texts(), controls->status().text(host::StatusPanel::System));
}

// OperatorEntries

std::string Tvamo_main::Station::operatorName() const {
    return login.userName;
}

host::PanelFields Tvamo_main::Station::pluginFieldValues() const {
    return host::pluginFieldValues(controls->panelArea());
}

// RunAlarms

void Tvamo_main::Station::showError(std::string_view text) {
    // The box opens from the event loop: the run's timer steps that report an error return at once and
    // go on polling and recording while it is open.
    QTimer::singleShot(0, &window, [this, message = std::string(text)] { env.dialogs.error(message); });
}

void Tvamo_main::Station::communicationTimeout() {
    // The tick stops before the message box opens, and shutdown runs once the box returns.
    timers.stopTick();
    env.dialogs.message("通讯超时,程序将退出,确认控制器电源是否打开!", "超时,退出程序");
    shutdown();
}
