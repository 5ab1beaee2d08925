/*
 * Builds the login dialog over a Login model and a LoginState, fills the user and port lists from
 * the model, and submits the chosen user, password and port to it. The dialog is accepted only
 * when the model reports LoggedOn, and any other outcome leaves it open for another try. When the
 * model asks for a new password, a TnewPassword dialog runs first and the password it stored is
 * submitted once more. 登录 calls submit on a click, on Return as the default button, or when Tab
 * moves focus onto it.
 */
#include "host/users/ui/login_dialog.h"

#include "host/users/ui/new_password_dialog.h"
#include "platform/product_version.h"
#include "platform/ui/qt_text.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using vamo::platform::qt;

Tpassword::Tpassword(vamo::users::Login& login, vamo::users::LoginState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      loginModel_(login),
      state_(state),
      users_(new QComboBox),
      password_(new QLineEdit),
      version_(new QLabel),
      ports_(new QComboBox),
      login_(new QPushButton(QStringLiteral("登录"))),
      cancel_(new QPushButton(QStringLiteral("取消"))) {
    setObjectName("password");
    setWindowTitle(QStringLiteral("登录"));
    users_->setObjectName("ComboBox_user");
    users_->setEditable(true);
    password_->setObjectName("Edit_password");
    version_->setObjectName("Label_version");
    version_->setText(QStringLiteral("版本：") + qt(vamo::platform::productDesignation()));
    version_->setStyleSheet("color: red;");
    ports_->setObjectName("ComboBox_com");
    ports_->setEditable(true);
    login_->setObjectName("BitBtn_login");
    cancel_->setObjectName("BitBtn_cancel");
    login_->setDefault(true);
    cancel_->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), users_);
    form->addRow(QStringLiteral("密码："), password_);
    form->addRow(QStringLiteral("串口："), ports_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(login_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(version_);
    layout->addLayout(buttons);

    for (const auto& name : loginModel_.userNames()) {
        users_->addItem(qt(name));
    }
    // Index 0 selects the first user name, and -1 leaves the editable list empty when the model
    // gives no names.
    users_->setCurrentIndex(users_->count() > 0 ? 0 : -1);
    password_->clear();
    for (const auto& port : vamo::users::Login::portNames()) {
        ports_->addItem(qt(port));
    }
    const int port = loginModel_.selectedPort();
    // The model's port is taken as an index into the listed ports; a value below 0 or past the
    // last entry selects nothing and leaves the text empty.
    ports_->setCurrentIndex(port >= 0 && port < ports_->count() ? port : -1);

    connect(login_, &QPushButton::clicked, this, &Tpassword::submit);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The filter lets eventFilter see focus arriving on 登录, so keyboard navigation can submit
    // without a click.
    login_->installEventFilter(this);
}

void Tpassword::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The user list already shows the first user: the operator types the password and presses Return.
    password_->setFocus(Qt::OtherFocusReason);
}

bool Tpassword::eventFilter(QObject* watched, QEvent* event) {
    // Tabbing onto 登录 logs in as a click would.
    if (watched == login_ && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            submit();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tpassword::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the dialog: only 登录 and 取消 do.
    if (event->key() == Qt::Key_Escape) {
        // Returning before QDialog::keyPressEvent keeps its Escape handling, which would reject
        // the dialog, from running.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tpassword::submit() {
    // The current text is read rather than the index, so a name or port typed into the editable
    // lists is submitted too.
    const std::string user = users_->currentText().toStdString();
    const std::string port = ports_->currentText().toStdString();
    auto outcome = loginModel_.submit(user, password_->text().toStdString(), port, state_);
    if (outcome == vamo::users::LoginOutcome::NewPasswordNeeded) {
        // Before anything else: the initial password is replaced, or nobody logs on.
        TnewPassword change(loginModel_, user, this);
        // The initial password is cleared from the field before the nested dialog runs, so a
        // cancelled change leaves no password in the field.
        password_->clear();
        if (change.exec() != QDialog::Accepted) {
            return;
        }
        // The password just stored by TnewPassword is submitted with the same user and port, and
        // its outcome decides below whether the login dialog closes.
        outcome = loginModel_.submit(user, change.password(), port, state_);
    }
    if (outcome == vamo::users::LoginOutcome::LoggedOn) {
        accept();
    }
}
