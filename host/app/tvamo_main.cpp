#include "host/app/tvamo_main.h"

#include "host/app/core/chart_axes.h"
#include "host/app/core/server_link.h"
#include "host/app/core/settings_forms.h"
#include "host/app/core/station_texts.h"
#include "host/app/load_chart.h"
#include "host/controller/serial_settings.h"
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
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

using namespace vamo;
using vamo::platform::qt;
using vamo::platform::utf8;

namespace {

constexpr int tickMilliseconds = 200;
constexpr int secondMilliseconds = 1000;
constexpr std::size_t sharedRegionSize = 256;
// The live displays published for outside programs, as zero-terminated UTF-8 texts: force, strength,
// speed, peak force, system state, elapsed time.
constexpr std::array<const char*, 6> sharedRegionNames{"Vyx_300_MapString_press", "Vyx_300_MapString_mj",
                                                       "Vyx_300_MapString_sd",    "Vyx_300_MapString_max",
                                                       "Vyx_300_MapString_zt",    "Vyx_300_MapString_time"};

host::RunClock::time_point now() {
    return host::RunClock::now();
}

void publish(vamo::platform::SharedMemoryRegion& region, std::string_view text) {
    auto* bytes = static_cast<char*>(region.data());
    const std::size_t length = std::min(text.size(), region.size() - 1);
    std::copy_n(text.data(), length, bytes);
    bytes[length] = '\0';
}

} // namespace

Tvamo_main::Tvamo_main(Environment environment)
    : env_(std::move(environment)),
      settingsFile_(settings::sysSetPath(env_.folders.station)),
      receive_([this](const controller::MeasurementFrame& frame) { live_.applyFrame(frame); }),
      serial_([this](const std::uint8_t* bytes, std::size_t count) { deliver(bytes, count); }),
      binding_(env_.folders.program / "dll", env_.dialogs),
      // Jobs that waited go on from the event loop, not from inside the caller of the last one.
      queue_(binding_, [this](std::function<void()> job) { QTimer::singleShot(0, this, std::move(job)); }),
      curve_(env_.folders.station / "db"),
      specimenFiles_(env_.folders.station) {
    setObjectName("vamo_main");
    buildControls();
    runControl_ = std::make_unique<host::RunControl>(
        host::RunParts{live_, binding_, queue_, curve_, *chart_, specimenFiles_,
                       static_cast<host::RunPanel&>(*this)},
        [this] { return settings::load_sys_set(settingsFile_); });
    binding_.setRebind([this] { bindTickedMethods(); });
    binding_.setIdleListener([this] { queue_.pluginFreed(); });
    binding_.setPanelCleanup([this] { freePanelArea(); });
    live_.setListener([this](controller::FrameType) { refreshDisplays(); });
    timer1_.setSingleShot(true);
    timer2_.setSingleShot(true);
    connect(&timer1_, &QTimer::timeout, this, &Tvamo_main::onTimer1);
    connect(&timer2_, &QTimer::timeout, this, &Tvamo_main::onTimer2);
    setWindowTitle(QStringLiteral("压力机试验系统"));
    resize(1280, 800);
    // Until start-up has gone through, the tool bar and the system menu are not usable.
    toolBar_->setEnabled(false);
    systemMenu_->setEnabled(false);
}

Tvamo_main::~Tvamo_main() {
    timer1_.stop();
    timer2_.stop();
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

    autoStart_->setChecked(true);
    chart_->spareSeries()->setVisible(false);
    startButton_->setEnabled(false);
    setStatus(host::StatusPanel::System, host::systemStateStopped);
    run().abandonRun();

    chooseMethod(methods::MethodId::ConcreteCompression);

    if (!openPortAtStartUp()) {
        return false;
    }

    // Let the controller settle after the port opened.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < tickMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }

    try {
        for (const char* name : sharedRegionNames) {
            regions_.push_back(platform::SharedMemoryRegion::create(name, sharedRegionSize));
        }
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Link, error.what());
    }

    timer1_.start(tickMilliseconds);
    timer2_.start(secondMilliseconds);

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

    startButton_->setEnabled(true);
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
    if (!timer2_.isActive()) {
        timer2_.start(secondMilliseconds);
    }
    return true;
}

bool Tvamo_main::openPortAtStartUp() {
    if (openPortOrAskForSettings()) {
        return true;
    }
    endProgram();
    return false;
}

bool Tvamo_main::openPortOrAskForSettings() {
    for (;;) {
        try {
            openPort();
            return true;
        } catch (const serial::SerialPermissionError& error) {
            platform::logWarning(platform::LogArea::Serial, error.what());
            env_.dialogs.message(error.what(), "错误");
        } catch (const std::exception& error) {
            platform::logWarning(platform::LogArea::Serial, error.what());
            env_.dialogs.message("串口打开错误", "错误");
        }
        if (!env_.forms.serialSettings()) {
            serial_.close();
            return false;
        }
    }
}

void Tvamo_main::openPort() {
    serial_.close();
    receive_ = controller::ReceiveBuffer(
        [this](const controller::MeasurementFrame& frame) { live_.applyFrame(frame); });
    const auto line = controller::lineSettingsFrom(settings::readSerialSettings(settingsFile_));
    serial_.open(line, env_.folders.station);
}

void Tvamo_main::deliver(const std::uint8_t* bytes, std::size_t count) {
    receive_.deliver(bytes, count);
    if (const auto report =
            lineReport_.afterDelivery(receive_.counters(), controller::LineReport::Clock::now())) {
        platform::logInfo(platform::LogArea::Serial, *report);
    }
}

void Tvamo_main::endProgram() {
    // A start that ends early: release the marker, tell the upload program, end at once.
    ended_ = true;
    timer1_.stop();
    timer2_.stop();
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
    if (ended_) {
        return;
    }
    regions_.clear();
    std::fesetenv(&startFloatingPoint_);
    timer1_.stop();
    // A specimen recorded and not yet stored goes with the program only into a kept file.
    try {
        run().keepHeldSpecimens("程序退出");
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Run, error.what());
    }
    serial_.close();
    platform::logInfo(platform::LogArea::Serial, controller::LineReport::totals(receive_.counters()));
    curve_.close();
    try {
        binding_.closeAndUnload();
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Plugin, error.what());
    }
    endProgram();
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
        run().axes().applySystemRange();
        chart_->showAxes(run().axes());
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
        if (method.setsOwnChartAxes) {
            run().axes().applyAeratedBlock();
            chart_->showAxes(run().axes());
        }
        setStatus(host::StatusPanel::Method, host::methodStatusText(method.statusName));
        handled([&] {
            if (binding_.bind(std::string(method.library), panel1_)) {
                redrawWindow();
            }
        });
    }
}

void Tvamo_main::onTimer1() {
    bool carryOn = true;
    try {
        carryOn = run().tick(now());
    } catch (const std::exception& error) {
        showError(error.what());
    }
    if (carryOn && !ended_) {
        timer1_.start(tickMilliseconds);
    }
}

void Tvamo_main::onTimer2() {
    bool carryOn = true;
    try {
        carryOn = run().second(now());
    } catch (const std::exception& error) {
        showError(error.what());
    }
    if (carryOn && !ended_) {
        timer2_.start(secondMilliseconds);
    }
}

void Tvamo_main::freePanelArea() {
    // Whatever the plug-in left in the panel area goes while its code is still loaded, and so do
    // objects it handed to deleteLater.
    for (QWidget* child : panel1_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete child;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Tvamo_main::onStart() {
    queue_.submit([this] { handled([&] { run().start(now()); }); });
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
        endProgram();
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

void Tvamo_main::onSerialSettings() {
    handled([&] {
        if (!env_.forms.serialSettings()) {
            return;
        }
        if (!openPortOrAskForSettings()) {
            return;
        }
        redrawWindow();
    });
}

// RunPanel

void Tvamo_main::setStartEnabled(bool enabled) {
    startButton_->setEnabled(enabled);
}

bool Tvamo_main::startEnabled() const {
    return startButton_->isEnabled();
}

void Tvamo_main::enableSecondTimer() {
    if (!timer2_.isActive()) {
        timer2_.start(secondMilliseconds);
    }
}

void Tvamo_main::enableStartAfter(std::chrono::milliseconds delay) {
    QTimer::singleShot(delay, this, [this] { startButton_->setEnabled(true); });
}

bool Tvamo_main::autoStartTicked() const {
    return autoStart_->isChecked();
}

void Tvamo_main::enableAfterSpecimen() {
    startButton_->setEnabled(true);
    testSelect_->setEnabled(true);
    mainPrint_->setEnabled(true);
    for (QToolButton* button : imageButtons_) {
        button->setEnabled(true);
    }
    endGroup_->setEnabled(true);
}

void Tvamo_main::setStatus(host::StatusPanel panel, std::string_view text) {
    statusPanels_[static_cast<std::size_t>(panel)]->setText(qt(text));
    if (panel == host::StatusPanel::System) {
        publishDisplays();
    }
}

void Tvamo_main::showNotice(std::string_view text) {
    noticeLabel_->setText(qt(text));
    noticeLabel_->setToolTip(qt(text));
}

std::vector<std::pair<std::string, std::string>> Tvamo_main::pluginFieldValues() const {
    // The plug-in's fields as the operator sees them, by their object names.
    std::vector<std::pair<std::string, std::string>> values;
    for (const QObject* object : panel1_->findChildren<QObject*>()) {
        const QString name = object->objectName();
        if (name.isEmpty()) {
            continue;
        }
        if (const auto* edit = qobject_cast<const QLineEdit*>(object)) {
            values.emplace_back(utf8(name), utf8(edit->text()));
        } else if (const auto* box = qobject_cast<const QComboBox*>(object)) {
            values.emplace_back(utf8(name), utf8(box->currentText()));
        }
    }
    return values;
}

void Tvamo_main::publishDisplays() {
    if (regions_.size() != sharedRegionNames.size()) {
        return;
    }
    const auto& texts = live_.texts();
    publish(*regions_[0], texts.press_display_windows);
    publish(*regions_[1], texts.intensity_dislay_windows);
    publish(*regions_[2], texts.speed_display_windows);
    publish(*regions_[3], texts.max_press_windows);
    publish(*regions_[4], utf8(statusPanels_[static_cast<std::size_t>(host::StatusPanel::System)]->text()));
    publish(*regions_[5], texts.run_time_windows);
}

void Tvamo_main::sendPoll(const controller::FrameBytes& frame) {
    if (!serial_.isOpen()) {
        return;
    }
    // A lost poll is not repeated (the next tick sends the next one); a line that stops taking polls
    // shows in the log once, and again once it has taken one.
    const bool sent = serial_.write(frame.data(), frame.size());
    if (!sent && !pollWriteFailing_) {
        platform::logWarning(platform::LogArea::Serial,
                             "a poll could not be written to " + serial_.devicePath().string());
    }
    pollWriteFailing_ = !sent;
}

void Tvamo_main::refreshUploadLabel() {
    try {
        linkLabel_->setText(qt(host::linkLabel(env_.folders.station, run().settings().uploadSwitch)));
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Link, error.what());
    }
}

std::string Tvamo_main::operatorName() const {
    return login_.userName;
}

void Tvamo_main::showError(std::string_view text) {
    env_.dialogs.error(text);
}

void Tvamo_main::communicationTimeout() {
    timer1_.stop();
    env_.dialogs.message("通讯超时,程序将退出,确认控制器电源是否打开!", "超时,退出程序");
    shutdown();
}
