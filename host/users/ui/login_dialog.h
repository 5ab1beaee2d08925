#pragma once

#include "host/users/login.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog 登录. It closes only through 登录 (accepted) or 取消 (rejected). admin logging on with
// the initial password is asked for a new one first (TnewPassword); without it nobody logs on.
class Tpassword : public QDialog {
    Q_OBJECT
public:
    Tpassword(vamo::users::Login& login, vamo::users::LoginState& state, QWidget* parent = nullptr);

    QComboBox* userList() const { return users_; }
    QLineEdit* passwordField() const { return password_; }
    QComboBox* portList() const { return ports_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void submit();

    vamo::users::Login& loginModel_;
    vamo::users::LoginState& state_;
    QComboBox* users_;
    QLineEdit* password_;
    QLabel* version_;
    QComboBox* ports_;
    QPushButton* login_;
    QPushButton* cancel_;
};
