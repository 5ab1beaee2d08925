/*
 * Builds the dialog that lists deleted groups and restores one of them through GroupDeletion. The
 * constructor lays out a six-column read-only grid, the restore and exit buttons and a note chosen
 * by role, and then fills the grid. fill() keeps groups_ and the grid's rows in step, one row per
 * DeletedGroup in the order deletedGroups() returns them. restoreSelected() restores the group of
 * the selected row, counts each success and refills the grid afterwards.
 */
#include "host/records/ui/deleted_groups_dialog.h"

#include "host/records/browser_texts.h"
#include "platform/ui/qt_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using vamo::platform::qt;
namespace records = vamo::records;

DeletedGroupsDialog::DeletedGroupsDialog(records::GroupDeletion& deletion, std::string role,
                                         vamo::platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      deletion_(deletion),
      role_(std::move(role)),
      dialogs_(dialogs),
      list_(new QTableWidget),
      restore_(new QPushButton(qt(records::restoreButtonCaption))) {
    setObjectName("DeletedGroupsForm");
    setWindowTitle(qt(records::restoreCaption));
    list_->setObjectName("StringGrid_deleted");
    // The six columns match the six fields fill() writes for each row, in the same order.
    list_->setColumnCount(6);
    list_->setHorizontalHeaderLabels({QStringLiteral("删除时间"), QStringLiteral("试验方法"),
                                      QStringLiteral("组号"), QStringLiteral("删除人"),
                                      QStringLiteral("删除原因"), QStringLiteral("文件")});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // restoreSelected acts on a single group, the first selected row.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);

    restore_->setObjectName("Button_restore");
    // Neither button becomes the default that Enter presses when it has focus.
    restore_->setAutoDefault(false);
    // The button is off for roles that may not restore; the role is also passed to restore itself.
    const bool admin = records::mayRestoreDeletedGroups(role_);
    restore_->setEnabled(admin);
    if (!admin) {
        restore_->setToolTip(qt(records::restoreAdminOnlyText));
    }
    auto* exit = new QPushButton(QStringLiteral("退出"));
    exit->setObjectName("Button_exit");
    exit->setAutoDefault(false);
    connect(restore_, &QPushButton::clicked, this, &DeletedGroupsDialog::restoreSelected);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(restore_);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(qt(admin ? records::restoreNoteText : records::restoreAdminOnlyText));
    note->setObjectName("Label_note");
    layout->addWidget(note);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(900, 420);
    fill();
}

void DeletedGroupsDialog::fill() {
    list_->setRowCount(0);
    groups_.clear();
    // If deletedGroups throws, groups_ stays as cleared above and the grid ends with no rows.
    vamo::platform::runShowingError(dialogs_, [&] { groups_ = deletion_.deletedGroups(); });
    list_->setRowCount(static_cast<int>(groups_.size()));
    for (std::size_t row = 0; row < groups_.size(); ++row) {
        const records::DeletedGroup& group = groups_[row];
        int column = 0;
        for (const std::string* text : {&group.deletedAt, &group.method, &group.groupNumber, &group.user,
                                        &group.reason, &group.storedAs}) {
            list_->setItem(static_cast<int>(row), column++, new QTableWidgetItem(qt(*text)));
        }
    }
    list_->resizeColumnsToContents();
}

void DeletedGroupsDialog::restoreSelected() {
    const auto rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        dialogs_.message(records::restoreNoSelectionText, records::restoreCaption);
        return;
    }
    // A copy, because fill() below replaces groups_; the grid row is the index into groups_, since
    // fill() writes them in step.
    const records::DeletedGroup group = groups_.at(static_cast<std::size_t>(rows.front().row()));
    try {
        deletion_.restore(group, role_);
    } catch (const records::GroupMoveRefused& refused) {
        dialogs_.message(refused.what(), records::restoreCaption);
        return;
    } catch (const std::exception& error) {
        dialogs_.error(error.what());
        fill();
        return;
    }
    // Counted only after restore returns without throwing.
    ++restored_;
    dialogs_.message(records::restoredText(group.fileName), records::restoreCaption);
    fill();
}
