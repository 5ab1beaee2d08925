#pragma once

#include "host/events/station_events.h"
#include "host/users/user_store.h"
#include "platform/dialogs.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vamo::users {

// Who is logged on: empty before the first login, replaced by every successful one.
struct LoginState {
    std::string userName;
    std::string role;
};

enum class LoginOutcome {
    Refused,
    // The user and password are right, but the password is the initial one of admin: a new password must
    // be chosen (Login::replaceInitialPassword) before the user may log on.
    NewPasswordNeeded,
    LoggedOn,
};

// What the login dialog 登录 does, without its widgets. A refused log-on is an entry of the station's
// history (log-on-refused, with the name tried and never the password) when `events` is given.
class Login {
public:
    Login(UserStore& users, std::filesystem::path settingsFile, platform::Dialogs& dialogs,
          const events::StationEvents* events = nullptr)
        : users_(users),
          settingsFile_(std::move(settingsFile)),
          dialogs_(dialogs),
          events_(events) {}

    // The user list: every 用户名 in table order (the dialog selects the first).
    std::vector<std::string> userNames() const;
    // The port list "COM1" to "COM16" and the entry to select: COM of 串口设置.
    static std::vector<std::string> portNames();
    int selectedPort() const;

    // 登录: LoggedOn when the dialog may close. A wrong user or password shows "密码错误" / "错误"; a port
    // text without digits is reported as an error after the user has been taken over. admin with the
    // initial password 583 is NewPasswordNeeded before anything else: no user taken over, no port written.
    LoginOutcome submit(std::string_view userText, std::string_view password, std::string_view portText,
                        LoginState& state);

    // The new password of `userName`, who logged on with the initial password: stored only when it is not
    // empty, typed the same twice and not the initial password, and the user still has the initial one;
    // else a message says why. True when stored.
    bool replaceInitialPassword(std::string_view userName, std::string_view password,
                                std::string_view repeated);

private:
    UserStore& users_;
    std::filesystem::path settingsFile_;
    platform::Dialogs& dialogs_;
    const events::StationEvents* events_;
};

// Whether `user`, logging on with `password`, must first replace the initial password: admin, with 583.
bool needsNewPassword(const UserStore& users, const UserRow& user, std::string_view password);

// The texts of the dialog that asks for the new password.
inline constexpr std::string_view newPasswordCaption = "修改初始密码";

// What the user dialog 用户管理 does with its buttons, without its widgets. Each change is an entry of the
// station's history (user-added, user-removed, user-changed: the user's name and role, never a password)
// when `events` is given; one that cannot be written is shown after the change.
class UserAdministration {
public:
    UserAdministration(UserStore& users, platform::Dialogs& dialogs,
                       const events::StationEvents* events = nullptr)
        : users_(users),
          dialogs_(dialogs),
          events_(events) {}

    // 新增用户. True when a user was added. Every user is given a password, admin too (never the initial
    // one again: admin comes back with the role Admin and the password typed).
    bool addUser();
    // 删除用户 of the grid's current row. True when the row was deleted.
    bool deleteUser(const UserRow& current);
    // 修改密码 for the name in the edit and the grid's current row. True when the password was changed.
    bool changePassword(std::string_view nameInEdit, const UserRow& current);

private:
    void record(std::string_view kind, std::string_view name, std::string_view role,
                std::string_view change = {});

    UserStore& users_;
    platform::Dialogs& dialogs_;
    const events::StationEvents* events_;
};

} // namespace vamo::users
