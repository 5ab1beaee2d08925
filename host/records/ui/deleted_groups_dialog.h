#pragma once

#include "host/records/deleted_groups.h"
#include "platform/dialogs.h"

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

// 恢复已删除记录: the deleted groups (when and by whom deleted, method, group number, why, where the file
// lies), latest first; 恢  复 moves the selected one back into the output folder. Only a user of role
// Admin may restore: for any other role the button is off (and the deletion core refuses).
class DeletedGroupsDialog : public QDialog {
    Q_OBJECT
public:
    DeletedGroupsDialog(vamo::records::GroupDeletion& deletion, std::string role,
                        vamo::platform::Dialogs& dialogs, QWidget* parent = nullptr);

    QTableWidget* list() const { return list_; }
    QPushButton* restoreButton() const { return restore_; }
    // How many groups were restored while the window was open.
    int restored() const { return restored_; }

    // 恢  复 of the selected row.
    void restoreSelected();

private:
    void fill();

    vamo::records::GroupDeletion& deletion_;
    std::string role_;
    vamo::platform::Dialogs& dialogs_;
    std::vector<vamo::records::DeletedGroup> groups_;
    QTableWidget* list_;
    QPushButton* restore_;
    int restored_ = 0;
};
