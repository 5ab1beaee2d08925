// The operator's commands of the main window: the run buttons, the tool bar, the menus and the dialogs
// they open.
#include "host/app/core/settings_forms.h"
#include "host/app/core/station_texts.h"
#include "host/app/main_window_station.h"
#include "host/settings/sys_set_file.h"
#include "host/users/user_store.h"
#include "platform/log.h"

using namespace vamo;

void Tvamo_main::Station::start() {
    queue.submit([this] { handled([&] { run->start(host::RunClock::now()); }); });
}

void Tvamo_main::Station::stop() {
    queue.submit([this] { handled([&] { run->stop(); }); });
}

void Tvamo_main::Station::endGroup() {
    queue.submit([this] { handled([&] { run->endGroup(); }); });
}

void Tvamo_main::Station::printReport() {
    // One job for the browser's whole time: the plug-in is unloaded meanwhile, and specimens broken
    // under the browser wait for it to close.
    queue.submit([this] {
        handled([&] {
            curve.close();
            // Without Modalclose: the panel goes with its library and its choices are not saved; the
            // binding hands them back to the panel of the plug-in bound again.
            binding.unloadWithoutClose();
            setStatus(host::StatusPanel::System, host::systemStatePrinting);
            run->abandonRun();
            bindTickedMethods();
            try {
                env.forms.recordBrowser(login);
            } catch (...) {
                setStatus(host::StatusPanel::System, host::systemStateStopped);
                throw;
            }
            setStatus(host::StatusPanel::System, host::systemStateStopped);
        });
    });
}

void Tvamo_main::Station::logout() {
    loggingOff();
    if (!env.forms.login(login)) {
        // Esc at the log-on ends the program as every other way out does: nothing held is lost.
        shutdown();
        return;
    }
    loggedOn();
    applyRights();
    redrawWindow();
}

void Tvamo_main::Station::applyRights() {
    controls->applyRights(users::isAdminRole(login.role));
}

void Tvamo_main::Station::userManagement() {
    handled([&] { env.forms.userManagement(); });
}

void Tvamo_main::Station::parameterSettings() {
    // Only the speed query enters the plug-in; the dialog itself is the host's and holds nothing.
    queue.submit([this] {
        handled([&] {
            if (binding.loaded()) {
                if (const auto speed = binding.speed()) {
                    run->setSpeedTarget(host::toThreeDecimals(*speed));
                }
            }
        });
    });
    events::SettingWatch watch(stationEvents);
    handled([&] {
        if (env.forms.parameterSettings()) {
            run->applySettings(settings::load_sys_set(settingsFile));
        }
        redrawWindow();
    });
    recordSettingChanges(watch);
}

void Tvamo_main::Station::systemParameters() {
    handled([&] {
        const auto code = env.dialogs.input(host::accessCodeCaption, host::accessCodePrompt);
        if (!code || !host::systemAccessCodeAccepted(*code)) {
            return;
        }
        events::SettingWatch watch(stationEvents);
        env.forms.systemParameters();
        recordSettingChanges(watch);
        const auto params = settings::readSystemParams1(settingsFile);
        run->setUploadSwitch(params.upload);
        setStatus(host::StatusPanel::Upload, host::uploadStatusText(params.upload));
        applyTitle(false);
        redrawWindow();
    });
}

void Tvamo_main::Station::serialSettings() {
    handled([&] {
        if (!env.forms.serialSettings()) {
            return;
        }
        if (!openLine()) {
            return;
        }
        redrawWindow();
    });
}

void Tvamo_main::Station::stationConfiguration() {
    events::SettingWatch watch(stationEvents);
    handled([&] { host::openStationConfiguration(env.dialogs, env.forms); });
    recordSettingChanges(watch);
}

void Tvamo_main::Station::setDecimals(settings::DisplayDecimals display, int decimals) {
    events::SettingWatch watch(stationEvents);
    handled([&] {
        live.setDecimals(display, decimals);
        settings::writeDisplayDecimals(settingsFile, display, decimals);
        controls->fitDisplayFonts(live.inputs());
    });
    recordSettingChanges(watch);
}

void Tvamo_main::Station::keptSpecimens() {
    handled([&] { env.forms.keptSpecimens(*kept, login); });
    handled([&] { controls->status().showKeptWaiting(specimenFiles.keptWaiting()); });
}

void Tvamo_main::Station::recoverEarlierRun() {
    run->recoverEarlierRun([this](const host::RecoveryReport& report) {
        std::size_t waiting = 0;
        handled([&] { waiting = specimenFiles.keptWaiting(); });
        controls->status().showKeptWaiting(waiting);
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
            controls->status().showNotice(notice);
        }
    });
}
