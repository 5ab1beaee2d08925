#include "host/app/tvamo_main.h"

#include "host/app/core/server_link.h"
#include "host/app/core/settings_forms.h"
#include "host/app/core/station_texts.h"
#include "host/app/load_chart.h"
#include "host/app/panel_area.h"
#include "host/settings/sys_set_file.h"
#include "host/settings/sys_set_names.h"
#include "host/users/user_store.h"
#include "platform/log.h"
#include "platform/ui/maximize.h"
#include "platform/ui/qt_text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

using namespace vamo;
using vamo::platform::qt;

Tvamo_main::Tvamo_main(Environment environment)
    : env_(std::move(environment)),
      settingsFile_(settings::sysSetPath(env_.folders.station)),
      serial_([this](const std::uint8_t* bytes, std::size_t count) { line_.deliver(bytes, count); }),
      line_(serial_, settingsFile_, env_.folders.station,
            [this](const controller::MeasurementFrame& frame) { live_.applyFrame(frame); }),
      binding_(env_.folders.program / "dll", env_.dialogs),
      // Jobs that waited go on from the event loop, not from inside the caller of the last one.
      queue_(binding_, [this](std::function<void()> job) { QTimer::singleShot(0, this, std::move(job)); }),
      curve_(env_.folders.station / "db"),
      specimenFiles_(env_.folders.station),
      timers_([this](host::RunClock::time_point at) { return run().tick(at); },
              [this](host::RunClock::time_point at) { return run().second(at); },
              [this](std::string_view text) { showError(text); }) {
    setObjectName("vamo_main");
    buildControls();
    runControl_ = std::make_unique<host::RunControl>(
        host::RunParts{live_, binding_, queue_, curve_, *chart_, specimenFiles_, *runButtons_, *status_,
                       *this, *this, line_},
        [this] { return settings::load_sys_set(settingsFile_); });
    keptSpecimens_ = std::make_unique<host::KeptSpecimens>(specimenFiles_, *runControl_);
    binding_.setRebind([this] { bindTickedMethods(); });
    binding_.setMethodBinder([this](const std::string& library) { return chooseMethodOf(library); });
    binding_.setPanelReader([this] { return host::pluginFieldValues(*panel1_); });
    binding_.setIdleListener([this] { queue_.pluginFreed(); });
    // Whatever the plug-in left in the panel area goes before its library is unloaded.
    binding_.setPanelCleanup([this] { host::freePanelArea(*panel1_); });
    live_.setListener([this](controller::FrameType) { refreshDisplays(); });
    setWindowTitle(QStringLiteral("压力机试验系统"));
    resize(1280, 800);
    // Until start-up has gone through, the tool bar and the system menu are not usable.
    toolBar_->setEnabled(false);
    systemMenu_->setEnabled(false);
}

Tvamo_main::~Tvamo_main() {
    timers_.end();
    // The plug-in's panel lives among this window's children: let the plug-in free it before its library
    // goes.
    try {
        binding_.closeAndUnload();
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Plugin, error.what());
    }
}

bool Tvamo_main::startUp() {
    // Floating-point exceptions are masked on this platform already; the mode is kept to restore it at exit.
    std::fegetenv(&startFloatingPoint_);

    if (!env_.forms.login(login_)) {
        endProgram();
        return false;
    }
    // The settings are read before the window shows, so that its status bar is right from the start.
    handled([&] { run().applySettings(settings::load_sys_set(settingsFile_)); });
    // The window is up before any step that can wait for the operator (port errors, the upload
    // program's message), so that every box of those steps has the station behind it.
    platform::maximizeOnShow(*this);
    show();

    runButtons_->autoStart().setChecked(true);
    chart_->spareSeries()->setVisible(false);
    runButtons_->setStartEnabled(false);
    setStatus(host::StatusPanel::System, host::systemStateStopped);
    run().abandonRun();

    chooseMethod(methods::MethodId::ConcreteCompression);

    if (!openLine()) {
        endProgram();
        return false;
    }

    // Let the controller settle after the port opened.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < host::RunTimers::tickPeriod.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }

    publisher_.open();

    timers_.start();
    recoverEarlierRun();

    if (!binding_.loaded()) {
        binding_.reportUnavailable();
        return true;
    }
    const auto speed = binding_.speed();
    if (!speed) {
        return true;
    }
    run().setSpeedTarget(host::toThreeDecimals(*speed));

    fitDisplayFonts();
    applyUploadStatus(true);
    applyTitle(true);

    runButtons_->setStartEnabled(true);
    toolBar_->setEnabled(true);
    systemMenu_->setEnabled(true);

    linkLabel_->setText(qt(host::linkLabelUnknown));
    if (run().settings().uploadSwitch == 1) {
        handled([&] {
            if (const auto message = host::startUploadProgram(env_.folders.station)) {
                env_.dialogs.message(*message, "");
            }
        });
    }
    timers_.ensureSecondRunning();
    return true;
}

bool Tvamo_main::openLine() {
    return line_.openOrAskForSettings(env_.dialogs, [this] { return env_.forms.serialSettings(); });
}

void Tvamo_main::endProgram() {
    // A start that ends early: release the marker, tell the upload program, end at once.
    ended_ = true;
    timers_.end();
    if (env_.releaseInstanceLock) {
        env_.releaseInstanceLock();
    }
    try {
        host::writeEndFlag(env_.folders.station, "0");
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Link, error.what());
    }
    if (env_.endProcess) {
        env_.endProcess();
    }
}

void Tvamo_main::shutdown() {
    if (ended_ || shuttingDown_) {
        return;
    }
    shuttingDown_ = true;
    publisher_.close();
    std::fesetenv(&startFloatingPoint_);
    timers_.stopTick();
    secureHeldSpecimens();
    line_.close();
    curve_.close();
    try {
        binding_.closeAndUnload();
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Plugin, error.what());
    }
    endProgram();
}

void Tvamo_main::secureHeldSpecimens() {
    // Every specimen the run holds goes with the program into its journal, which the next start brings
    // back; one that cannot be written (a full disk) keeps the program from ending until it can.
    for (;;) {
        std::vector<std::string> errors;
        try {
            errors = run().secureHeldSpecimens();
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
        env_.dialogs.message(text, "错误");
    }
}

void Tvamo_main::closeEvent(QCloseEvent* event) {
    shutdown();
    event->accept();
}

void Tvamo_main::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    applyUploadStatus(false);
}

void Tvamo_main::applyUploadStatus(bool showGroup) {
    const int upload = run().settings().uploadSwitch;
    setStatus(host::StatusPanel::Upload, host::uploadStatusText(upload));
    if (showGroup) {
        uploadGroupAction_->setVisible(upload == 1);
    }
}

void Tvamo_main::applyTitle(bool setAxes) {
    const std::string caption = settings::readSystemParams1(settingsFile_).rangeCaption;
    setWindowTitle(qt(host::windowTitle(caption)));
    if (setAxes && host::isSystemRange(caption)) {
        run().showSystemRange();
    }
}

void Tvamo_main::redrawWindow() {
    // Redraws the whole window after a dialog changed settings or a panel was docked.
    update();
    if (QWidget* central = centralWidget()) {
        central->update();
    }
}

void Tvamo_main::chooseMethod(methods::MethodId method) {
    for (const MethodAction& entry : methodActions_) {
        entry.action->setChecked(entry.method == method);
    }
    bindTickedMethods();
}

bool Tvamo_main::chooseMethodOf(const std::string& library) {
    const methods::TestMethod* method = methods::findByLibrary(library);
    if (method == nullptr) {
        return false;
    }
    chooseMethod(method->id);
    return binding_.hasPanel();
}

QAction* Tvamo_main::methodAction(methods::MethodId method) const {
    for (const MethodAction& entry : methodActions_) {
        if (entry.method == method) {
            return entry.action;
        }
    }
    throw std::out_of_range("no menu action for a test method");
}

void Tvamo_main::bindTickedMethods() {
    for (const MethodAction& entry : methodActions_) {
        if (!entry.action->isChecked()) {
            continue;
        }
        const methods::TestMethod& method = methods::testMethod(entry.method);
        if (method.inRadioGroup) {
            for (const MethodAction& other : methodActions_) {
                if (methods::testMethod(other.method).inRadioGroup) {
                    other.action->setChecked(other.method == entry.method);
                }
            }
        }
        if (method.ownChartAxes) {
            run().showMethodAxes(*method.ownChartAxes);
        }
        setStatus(host::StatusPanel::Method, host::methodStatusText(method.statusName));
        handled([&] {
            if (binding_.bind(std::string(method.library), panel1_)) {
                redrawWindow();
            }
        });
    }
}

void Tvamo_main::onStart() {
    queue_.submit([this] { handled([&] { run().start(host::RunClock::now()); }); });
}

void Tvamo_main::onStop() {
    queue_.submit([this] { handled([&] { run().stop(); }); });
}

void Tvamo_main::onEndGroup() {
    queue_.submit([this] { handled([&] { run().endGroup(); }); });
}

void Tvamo_main::onPrintReport() {
    // One job for the browser's whole time: the plug-in is unloaded meanwhile, and specimens broken
    // under the browser wait for it to close.
    queue_.submit([this] {
        handled([&] {
            curve_.close();
            // Without Modalclose: the panel goes with its library and its choices are not saved.
            binding_.unloadWithoutClose();
            setStatus(host::StatusPanel::System, host::systemStatePrinting);
            run().abandonRun();
            bindTickedMethods();
            try {
                env_.forms.recordBrowser();
            } catch (...) {
                setStatus(host::StatusPanel::System, host::systemStateStopped);
                throw;
            }
            setStatus(host::StatusPanel::System, host::systemStateStopped);
        });
    });
}

void Tvamo_main::onLogout() {
    if (!env_.forms.login(login_)) {
        // Esc at the log-on ends the program as every other way out does: nothing held is lost.
        shutdown();
        return;
    }
    applyRights();
    redrawWindow();
}

void Tvamo_main::applyRights() {
    const bool admin = users::isAdminRole(login_.role);
    imageButtons_[0]->setVisible(admin);
    imageButtons_[1]->setVisible(admin);
    for (QAction* action : toolBar_->actions()) {
        QWidget* widget = toolBar_->widgetForAction(action);
        if (widget == imageButtons_[0] || widget == imageButtons_[1]) {
            action->setVisible(admin);
        }
    }
    advancedAction_->setVisible(admin);
    userAction_->setVisible(admin);
    if (admin) {
        logoutAction_->setVisible(true);
    }
}

void Tvamo_main::onUserManagement() {
    handled([&] { env_.forms.userManagement(); });
}

void Tvamo_main::onParameterSettings() {
    // Only the speed query enters the plug-in; the dialog itself is the host's and holds nothing.
    queue_.submit([this] {
        handled([&] {
            if (binding_.loaded()) {
                if (const auto speed = binding_.speed()) {
                    run().setSpeedTarget(host::toThreeDecimals(*speed));
                }
            }
        });
    });
    handled([&] {
        if (env_.forms.parameterSettings()) {
            run().applySettings(settings::load_sys_set(settingsFile_));
        }
        redrawWindow();
    });
}

void Tvamo_main::onSystemParameters() {
    handled([&] {
        const auto code = env_.dialogs.input(host::accessCodeCaption, host::accessCodePrompt);
        if (!code || !host::systemAccessCodeAccepted(*code)) {
            return;
        }
        env_.forms.systemParameters();
        const auto params = settings::readSystemParams1(settingsFile_);
        run().setUploadSwitch(params.upload);
        setStatus(host::StatusPanel::Upload, host::uploadStatusText(params.upload));
        applyTitle(false);
        redrawWindow();
    });
}

void Tvamo_main::recoverEarlierRun() {
    run().recoverEarlierRun([this](const host::RecoveryReport& report) {
        std::size_t waiting = 0;
        handled([&] { waiting = specimenFiles_.keptWaiting(); });
        status_->showKeptWaiting(waiting);
        std::string notice;
        if (report.stored + report.kept + report.unreadable > 0) {
            notice = "上次结束时留下的试样: " + std::to_string(report.stored) + " 个已存入试验记录, "
                     + std::to_string(report.kept) + " 个另存为未归档试件";
            if (report.unreadable > 0) {
                notice += ", " + std::to_string(report.unreadable) + " 个文件无法读取";
            }
            platform::logWarning(platform::LogArea::Run, notice);
        }
        if (waiting > 0) {
            notice += (notice.empty() ? "" : "; ") + std::to_string(waiting) + " 个未归档试件等待处理";
        }
        if (!notice.empty()) {
            status_->showNotice(notice);
        }
    });
}

void Tvamo_main::onKeptSpecimens() {
    handled([&] { env_.forms.keptSpecimens(*keptSpecimens_, login_); });
    handled([&] { status_->showKeptWaiting(specimenFiles_.keptWaiting()); });
}

void Tvamo_main::onSerialSettings() {
    handled([&] {
        if (!env_.forms.serialSettings()) {
            return;
        }
        if (!openLine()) {
            return;
        }
        redrawWindow();
    });
}

// OperatorEntries

std::vector<std::pair<std::string, std::string>> Tvamo_main::pluginFieldValues() const {
    return host::pluginFieldValues(*panel1_);
}

void Tvamo_main::publishDisplays() {
    publisher_.publish(live_.texts(), status_->text(host::StatusPanel::System));
}

std::string Tvamo_main::operatorName() const {
    return login_.userName;
}

// RunAlarms

void Tvamo_main::showError(std::string_view text) {
    // The box opens from the event loop: the run's timer steps that report an error return at once and
    // go on polling and recording while it is open.
    QTimer::singleShot(0, this, [this, message = std::string(text)] { env_.dialogs.error(message); });
}

void Tvamo_main::communicationTimeout() {
    timers_.stopTick();
    env_.dialogs.message("通讯超时,程序将退出,确认控制器电源是否打开!", "超时,退出程序");
    shutdown();
}
