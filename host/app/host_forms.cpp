/*
 * Shows the main window's modal forms on Qt Widgets. Each method builds its dialog on the stack
 * with the shared settings file, user store and event history, runs exec() and lets the dialog go
 * at return. The methods that report a result return whether the dialog was accepted. The report
 * printer is made once in the constructor and handed to every record browser.
 */
#include "host/app/host_forms.h"

#include "host/app/core/server_link.h"
#include "host/app/core/settings_forms.h"
#include "host/app/kept_specimens_dialog.h"
#include "host/app/settings_dialogs.h"
#include "host/app/station_configuration_dialog.h"
#include "host/records/ui/tprint_all_form.h"
#include "host/reports/ui/report_printing.h"
#include "host/settings/sys_set_names.h"
#include "host/users/ui/login_dialog.h"
#include "host/users/ui/user_dialog.h"

namespace vamo::host {

QtHostForms::QtHostForms(platform::StationFolders folders, platform::Dialogs& dialogs, QWidget* owner)
    : folders_(std::move(folders)),
      settingsFile_(settings::sysSetPath(folders_.station)),
      dialogs_(dialogs),
      users_(folders_.station / "db" / "sys_set.mdb"),
      events_(folders_.station),
      reports_(std::make_unique<reports::ReportPrinting>(folders_, dialogs_)),
      owner_(owner) {
    // events_ is declared before reports_, so it already exists here. The printer keeps only its
    // address, which stays valid for the life of these forms.
    reports_->setEvents(&events_);
}

QtHostForms::~QtHostForms() = default;

bool QtHostForms::login(users::LoginState& state) {
    // Makes sure the user database exists before the log-on dialog reads it.
    users_.ensureExists();
    users::Login login(users_, settingsFile_, dialogs_, &events_);
    Tpassword dialog(login, state, owner_);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // The history is credited to the user only after an accepted log-on, so a cancelled dialog
    // leaves the previous user in place.
    events_.setUser(state.userName);
    return true;
}

bool QtHostForms::serialSettings() {
    SerialSettingsDialog dialog(settingsFile_, dialogs_, owner_);
    return dialog.exec() == QDialog::Accepted;
}

bool QtHostForms::parameterSettings() {
    ParameterSettingsDialog dialog(settingsFile_, dialogs_, owner_);
    return dialog.exec() == QDialog::Accepted;
}

void QtHostForms::systemParameters() {
    SystemParametersDialog dialog(settingsFile_, dialogs_, owner_);
    dialog.exec();
}

void QtHostForms::userManagement() {
    users_.ensureExists();
    Tuser_set dialog(users_, dialogs_, owner_, &events_);
    dialog.exec();
}

void QtHostForms::stationConfiguration() {
    StationConfigurationDialog dialog(folders_.station, dialogs_, owner_);
    dialog.exec();
}

void openStationConfiguration(platform::Dialogs& dialogs, HostForms& forms) {
    const auto code = dialogs.input(accessCodeCaption, accessCodePrompt);
    // A cancelled input box gives no value, and then nothing opens.
    if (code && stationConfigurationCodeAccepted(*code)) {
        forms.stationConfiguration();
    }
}

void QtHostForms::recordBrowser(const users::LoginState& user) {
    Tprint_all_Form browser(folders_.station, dialogs_, *reports_, owner_);
    browser.setUser(user);
    browser.exec();
}

void QtHostForms::keptSpecimens(KeptSpecimens& kept, const users::LoginState& user) {
    KeptSpecimensDialog dialog(kept, user, dialogs_, owner_);
    dialog.exec();
}

} // namespace vamo::host
