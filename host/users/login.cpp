/*
 * The logic behind the login dialog and the user administration dialog, working on a UserStore,
 * the settings file and optional station events. Login::submit checks name and password, sends
 * admin with the built-in password to replaceInitialPassword, fills the LoginState and saves the
 * chosen port. UserAdministration adds and removes users and changes passwords, recording each
 * change through its record helper. Messages and errors go to the dialogs.
 */
#include "host/users/login.h"

#include "host/controller/serial_settings.h"
#include "host/settings/single_settings.h"
#include "platform/dialogs.h"

#include <stdexcept>

namespace vamo::users {

std::vector<std::string> Login::userNames() const {
    std::vector<std::string> names;
    for (const auto& user : users_.users()) {
        names.push_back(user.name);
    }
    return names;
}

std::vector<std::string> Login::portNames() {
    std::vector<std::string> names;
    // Always the same sixteen names; position 0 is COM1, which matches the zero-based port that
    // submit writes.
    for (int port = 1; port <= 16; ++port) {
        names.push_back("COM" + std::to_string(port));
    }
    return names;
}

int Login::selectedPort() const {
    return settings::readSerialSettings(settingsFile_).port;
}

bool needsNewPassword(const UserStore& users, const UserRow& user, std::string_view password) {
    // All three conditions must hold: the admin name, the built-in password typed, and the store
    // accepting that password. Once admin's password has been changed the check fails, and admin
    // logs on normally.
    return user.name == builtInUser && password == builtInPassword && users.checkPassword(user, password);
}

LoginOutcome Login::submit(std::string_view userText, std::string_view password, std::string_view portText,
                           LoginState& state) {
    const auto user = users_.find(userText);
    // An unknown name and a wrong password get the same answer.
    if (!user || !users_.checkPassword(*user, password)) {
        if (events_ != nullptr) {
            // Refused all the same when the entry cannot be written (record() logs it).
            events_->record(history::kind::logOnRefused, history::DetailJson().text("tried", userText));
        }
        dialogs_.message("密码错误", "错误");
        return LoginOutcome::Refused;
    }
    if (needsNewPassword(users_, *user, password)) {
        return LoginOutcome::NewPasswordNeeded;
    }
    // The user is taken over before the port is written, so a port that cannot be written still
    // leaves the state filled, while the outcome is Refused.
    state.userName = user->name;
    state.role = user->role;
    const bool portTaken = platform::runShowingError(dialogs_, [&] {
        const int port = controller::portNumberFromText(portText);
        // The typed port number counts from one and is stored less one: COM3 is written as 2, the
        // same index that portNames uses.
        settings::writeSerialPort(settingsFile_, port - 1);
    });
    return portTaken ? LoginOutcome::LoggedOn : LoginOutcome::Refused;
}

bool Login::replaceInitialPassword(std::string_view userName, std::string_view password,
                                   std::string_view repeated) {
    const std::string caption(newPasswordCaption);
    if (password.empty()) {
        dialogs_.message("新密码不能为空", caption);
        return false;
    }
    if (password != repeated) {
        dialogs_.message("两次输入的新密码不一致", caption);
        return false;
    }
    if (password == builtInPassword) {
        dialogs_.message("新密码不能是初始密码", caption);
        return false;
    }
    return platform::runShowingError(dialogs_, [&] {
        const auto user = users_.find(userName);
        // Checked again at storing time against the stored password. If the initial password has
        // already been replaced, the exception's message is shown and nothing changes.
        if (!user || !needsNewPassword(users_, *user, builtInPassword)) {
            throw std::runtime_error("用户 " + std::string(userName) + " 的初始密码已经修改过");
        }
        users_.setPassword(user->id, password);
        if (events_ != nullptr) {
            events_->record(history::kind::userChanged, history::DetailJson()
                                                            .text("name", user->name)
                                                            .text("role", user->role)
                                                            .text("change", "password"));
        }
    });
}

void UserAdministration::record(std::string_view kind, std::string_view name, std::string_view role,
                                std::string_view change) {
    if (events_ == nullptr) {
        return;
    }
    history::DetailJson detail;
    detail.text("name", name).text("role", role);
    // The change key is left out for additions and removals, which pass none.
    if (!change.empty()) {
        detail.text("change", change);
    }
    // The entry is written after the store has changed, so a failure here is shown but the change
    // stays.
    if (const auto error = events_->record(kind, detail)) {
        dialogs_.error(events::notRecordedText(*error));
    }
}

bool UserAdministration::addUser() {
    const auto name = dialogs_.input("输入用户名", "输入用户名：");
    if (!name || name->empty()) {
        dialogs_.message("用户名为空!", "用户名空");
        return false;
    }
    // A duplicate name is refused before any password is asked for.
    if (users_.find(*name)) {
        dialogs_.message("用户名重复!", "用户名重复");
        return false;
    }
    const auto password = dialogs_.input("输入密码", "输入用户密码：");
    if (!password || password->empty()) {
        dialogs_.message("密码空!", "密码不能为空");
        return false;
    }
    // admin can reach this point only when it is missing from the store. It comes back with the
    // admin role and a password other than the initial one; every other name gets the tester role.
    if (*name == builtInUser) {
        if (*password == builtInPassword) {
            dialogs_.message("admin 的密码不能是初始密码", "密码无效");
            return false;
        }
        users_.add(builtInUser, *password, adminRole);
        record(history::kind::userAdded, builtInUser, adminRole);
        return true;
    }
    users_.add(*name, *password, testerRole);
    record(history::kind::userAdded, *name, testerRole);
    return true;
}

bool UserAdministration::deleteUser(const UserRow& current) {
    if (current.name == builtInUser) {
        dialogs_.message("管理员admin不能删", "不能删");
        return false;
    }
    users_.remove(current.id);
    record(history::kind::userRemoved, current.name, current.role);
    return true;
}

bool UserAdministration::changePassword(std::string_view nameInEdit, const UserRow& current) {
    const std::string name(nameInEdit);
    if (!name.empty()) {
        const auto old = dialogs_.input("输入老密码", "输入：(" + name + ") 老密码            ");
        // The old password is checked against the grid's current row; the name in the edit is used
        // only in the prompts.
        if (old && !old->empty() && users_.checkPassword(current, *old)) {
            const auto fresh = dialogs_.input("新密码输入:", "用户：" + name + "  的新密码    ");
            if (fresh && !fresh->empty()) {
                users_.setPassword(current.id, *fresh);
                record(history::kind::userChanged, current.name, current.role, "password");
                return true;
            }
        }
    }
    // Every failed step ends in this same message: an empty name, a cancelled or wrong old
    // password, or a cancelled or empty new one.
    dialogs_.message("密码错", "密码错");
    return false;
}

} // namespace vamo::users
