/*
 * Shows the users of a UserStore in a read-only grid and runs adding, deleting and password
 * changes through a UserAdministration built over the same store, dialogs and optional events.
 * rows_ holds the users as last read, and grid row i shows rows_[i], so a selected row maps
 * straight back to its UserRow. When the administration reports a change, reload reads the store
 * again and selects the first row. Each action runs through runShowingError with the dialogs.
 */
#include "host/users/ui/user_dialog.h"

#include "platform/dialogs.h"
#include "platform/ui/qt_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using vamo::platform::qt;

Tuser_set::Tuser_set(vamo::users::UserStore& users, vamo::platform::Dialogs& dialogs, QWidget* parent,
                     const vamo::events::StationEvents* events)
    : QDialog(parent),
      users_(users),
      dialogs_(dialogs),
      administration_(users, dialogs, events),
      grid_(new QTableWidget),
      name_(new QLineEdit) {
    setObjectName("user_set");
    setWindowTitle(QStringLiteral("用户管理"));
    grid_->setObjectName("DBGrid_user");
    grid_->setColumnCount(3);
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("用户名"), QStringLiteral("权限")});
    // The grid only displays data: changes go through the buttons, and selection covers one whole
    // row so currentRow names one user.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    name_->setObjectName("Edit_user");
    name_->setReadOnly(true);

    auto* add = new QPushButton(QStringLiteral("新增用户"));
    auto* remove = new QPushButton(QStringLiteral("删除用户"));
    auto* password = new QPushButton(QStringLiteral("修改密码"));
    auto* leave = new QPushButton(QStringLiteral("退出"));
    for (auto* button : {add, remove, password, leave}) {
        // No button is an auto-default, so pressing Return in the dialog triggers none of them.
        button->setAutoDefault(false);
    }
    connect(add, &QPushButton::clicked, this, &Tuser_set::addUser);
    connect(remove, &QPushButton::clicked, this, &Tuser_set::deleteUser);
    connect(password, &QPushButton::clicked, this, &Tuser_set::changePassword);
    connect(leave, &QPushButton::clicked, this, &QDialog::accept);
    // A click on any cell, in any column, selects that cell's whole user row.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { selectRow(row); });

    auto* buttons = new QHBoxLayout;
    for (auto* button : {add, remove, password, leave}) {
        buttons->addWidget(button);
    }
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("选择操作的用户名:")));
    nameRow->addWidget(name_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("系统用户：")));
    layout->addWidget(grid_);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    reload();
}

void Tuser_set::reload() {
    // Assigning a new snapshot invalidates any UserRow pointer taken from currentUser, so each
    // action uses its pointer before it calls reload.
    rows_ = users_.users();
    grid_->setRowCount(static_cast<int>(rows_.size()));
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        const auto& user = rows_[static_cast<std::size_t>(row)];
        grid_->setItem(row, 0, new QTableWidgetItem(QString::number(user.id)));
        grid_->setItem(row, 1, new QTableWidgetItem(qt(user.name)));
        grid_->setItem(row, 2, new QTableWidgetItem(qt(user.role)));
    }
    // On an empty table, row 0 falls into selectRow's out-of-range branch, which only clears the
    // name field.
    selectRow(0);
}

void Tuser_set::selectRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        name_->clear();
        return;
    }
    grid_->selectRow(row);
    // Column 1 holds the user name, so the current cell sits on the name that the field shows.
    grid_->setCurrentCell(row, 1);
    name_->setText(qt(rows_[static_cast<std::size_t>(row)].name));
}

const vamo::users::UserRow* Tuser_set::currentUser() const {
    const int row = grid_->currentRow();
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return nullptr;
    }
    return &rows_[static_cast<std::size_t>(row)];
}

void Tuser_set::addUser() {
    vamo::platform::runShowingError(dialogs_, [this] {
        if (administration_.addUser()) {
            reload();
        }
    });
}

void Tuser_set::deleteUser() {
    // With no selected row there is nothing to delete, and no message is shown.
    const auto* user = currentUser();
    if (user == nullptr) {
        return;
    }
    vamo::platform::runShowingError(dialogs_, [this, user] {
        if (administration_.deleteUser(*user)) {
            reload();
        }
    });
}

void Tuser_set::changePassword() {
    const auto* user = currentUser();
    vamo::platform::runShowingError(dialogs_, [this, user] {
        // Without a selected user, an empty name and a default UserRow are still passed to
        // changePassword.
        if (user == nullptr) {
            administration_.changePassword({}, vamo::users::UserRow{});
            return;
        }
        // The name passed is the text of the read-only field, which selectRow set.
        administration_.changePassword(name_->text().toStdString(), *user);
    });
}
