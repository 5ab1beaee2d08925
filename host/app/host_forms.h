#pragma once

#include "host/app/core/kept_specimens.h"
#include "host/events/station_events.h"
#include "host/reports/report_actions.h"
#include "host/users/login.h"
#include "host/users/user_store.h"
#include "platform/dialogs.h"
#include "platform/station_folder.h"

#include <filesystem>
#include <memory>

class QWidget;

namespace vamo::reports {
class ReportPrinting;
}

namespace vamo::host {

// The modal forms the main window opens. Each is created when it opens, shown modally and freed
// afterwards. Tests substitute their own answers.
class HostForms {
public:
    virtual ~HostForms() = default;
    // 登录: false when it was cancelled (the program then ends).
    virtual bool login(users::LoginState& state) = 0;
    // 串口设置: true when confirmed (the settings were written).
    virtual bool serialSettings() = 0;
    // 参数设置: true when confirmed.
    virtual bool parameterSettings() = 0;
    // 系统参数 (after its access code): writes its two settings on every close.
    virtual void systemParameters() = 0;
    // 用户管理.
    virtual void userManagement() = 0;
    // 配置 (用户配置, after the factory code): writes the station identity when confirmed.
    virtual void stationConfiguration() = 0;
    // The record browser 打 印, until it is closed; `user` deletes there, and restores when an Admin.
    virtual void recordBrowser(const users::LoginState& user) = 0;
    // 未归档试件: the kept specimens, stored into their groups or discarded by a user whose role allows it.
    virtual void keptSpecimens(KeptSpecimens& kept, const users::LoginState& user) = 0;
};

// 用户配置: asks for the access code in an input box (shown in clear) and opens the station
// configuration only for the factory code; any other answer or a cancel does nothing.
void openStationConfiguration(platform::Dialogs& dialogs, HostForms& forms);

// The forms on Qt Widgets, owned by the window the lookup returns when they open.
class QtHostForms : public HostForms {
public:
    QtHostForms(platform::StationFolders folders, platform::Dialogs& dialogs, QWidget* owner = nullptr);
    ~QtHostForms() override;

    void setOwner(QWidget* owner) { owner_ = owner; }

    bool login(users::LoginState& state) override;
    bool serialSettings() override;
    bool parameterSettings() override;
    void systemParameters() override;
    void userManagement() override;
    void stationConfiguration() override;
    void recordBrowser(const users::LoginState& user) override;
    void keptSpecimens(KeptSpecimens& kept, const users::LoginState& user) override;

private:
    platform::StationFolders folders_;
    std::filesystem::path settingsFile_;
    platform::Dialogs& dialogs_;
    users::UserStore users_;
    // The history of what the forms change: refused log-ons, users, report headings; the user is the one
    // the last log-on took.
    events::StationEvents events_;
    std::unique_ptr<reports::ReportPrinting> reports_;
    QWidget* owner_;
};

} // namespace vamo::host
