/*
 * Builds the modal dialog that asks a user still on the initial password for a new one, typed
 * twice into masked fields. 确定 passes both texts and the user name to
 * Login::replaceInitialPassword and accepts only when that call returns true; otherwise both
 * fields are emptied for another try. After acceptance the caller reads password() to submit the
 * new password.
 */
#include "host/users/ui/new_password_dialog.h"

#include "platform/ui/qt_text.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using vamo::platform::qt;

TnewPassword::TnewPassword(vamo::users::Login& login, std::string userName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      login_(login),
      userName_(std::move(userName)),
      password_(new QLineEdit),
      repeated_(new QLineEdit),
      confirm_(new QPushButton(QStringLiteral("确定"))),
      cancel_(new QPushButton(QStringLiteral("取消"))) {
    setObjectName("new_password");
    setWindowTitle(qt(vamo::users::newPasswordCaption));
    setModal(true);
    password_->setObjectName("Edit_new_password");
    repeated_->setObjectName("Edit_repeat_password");
    for (QLineEdit* field : {password_, repeated_}) {
        field->setEchoMode(QLineEdit::Password);
    }
    confirm_->setObjectName("BitBtn_ok");
    cancel_->setObjectName("BitBtn_cancel");
    confirm_->setDefault(true);
    cancel_->setAutoDefault(false);

    auto* notice = new QLabel(qt(userName_) + QStringLiteral(" 使用的是初始密码, 请先设置新密码。"));
    notice->setObjectName("Label_notice");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("新密码："), password_);
    form->addRow(QStringLiteral("确认新密码："), repeated_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(confirm_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(confirm_, &QPushButton::clicked, this, &TnewPassword::confirm);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    password_->setFocus(Qt::OtherFocusReason);
}

std::string TnewPassword::password() const {
    // Reads the field rather than a saved copy, so it returns the stored password because the
    // fields are cleared only when replacement fails.
    return password_->text().toStdString();
}

void TnewPassword::confirm() {
    if (login_.replaceInitialPassword(userName_, password_->text().toStdString(),
                                      repeated_->text().toStdString())) {
        accept();
        return;
    }
    // A refused replacement empties both fields and puts focus back on the first one, leaving the
    // dialog open; only 取消 or a later success closes it.
    password_->clear();
    repeated_->clear();
    password_->setFocus(Qt::OtherFocusReason);
}
