#pragma once

#include "host/users/login.h"
#include "host/users/user_store.h"

#include <QDialog>

#include <vector>

class QLineEdit;
class QTableWidget;

// The user management dialog 用户管理: the users of table 用户组, adding, deleting and new passwords.
class Tuser_set : public QDialog {
    Q_OBJECT
public:
    // `events`, when given, records each change in the station's history.
    Tuser_set(vamo::users::UserStore& users, vamo::platform::Dialogs& dialogs, QWidget* parent = nullptr,
              const vamo::events::StationEvents* events = nullptr);

    QTableWidget* grid() const { return grid_; }
    QLineEdit* nameField() const { return name_; }

    void addUser();
    void deleteUser();
    void changePassword();

private:
    void reload();
    void selectRow(int row);
    const vamo::users::UserRow* currentUser() const;

    vamo::users::UserStore& users_;
    vamo::platform::Dialogs& dialogs_;
    vamo::users::UserAdministration administration_;
    std::vector<vamo::users::UserRow> rows_;
    QTableWidget* grid_;
    QLineEdit* name_;
};
