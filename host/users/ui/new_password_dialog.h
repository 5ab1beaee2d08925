#pragma once

#include "host/users/login.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

// The dialog 修改初始密码: after admin logged on with the initial password, the new password, typed twice.
// 确定 closes it only once the new password is stored (Login::replaceInitialPassword); 取消 leaves the
// initial password and logs nobody on.
class TnewPassword : public QDialog {
    Q_OBJECT
public:
    TnewPassword(vamo::users::Login& login, std::string userName, QWidget* parent = nullptr);

    QLineEdit* passwordField() const { return password_; }
    QLineEdit* repeatField() const { return repeated_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The password stored by 确定.
    std::string password() const;

private:
    void confirm();

    vamo::users::Login& login_;
    std::string userName_;
    QLineEdit* password_;
    QLineEdit* repeated_;
    QPushButton* confirm_;
    QPushButton* cancel_;
};
