#pragma once

#include "host/methods/method_catalogue.h"
#include "host/reports/report_headings.h"
#include "platform/dialogs.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;

// The heading editor 表头设置 of one method: title and standard line (stored by 确认 only) and the grid of
// heading rows (each row stored in the heading table as the user leaves it, and when the editor closes).
// The store must be prepared before the editor is made.
class Tbt_set : public QDialog {
    Q_OBJECT
public:
    Tbt_set(vamo::reports::HeadingStore& store, const vamo::methods::TestMethod& method,
            vamo::platform::Dialogs& dialogs, QWidget* parent = nullptr);

    QLineEdit* titleEdit() const { return title_; }
    QLineEdit* standardEdit() const { return standard_; }
    QTableWidget* grid() const { return grid_; }

    void addRow(); // 增加
    void removeRow(); // 减少
    void fillDefaults(); // 默认表头
    void confirm(); // 确认

    void done(int result) override;

private:
    void load();
    void storeRow(int row);
    void markEdited(int row);
    void leaveRow(int previousRow, int currentRow);
    void leaveGrid();

    vamo::reports::HeadingStore& store_;
    const vamo::methods::TestMethod& method_;
    vamo::platform::Dialogs& dialogs_;
    QLineEdit* title_;
    QLineEdit* standard_;
    QTableWidget* grid_;
    bool loading_ = false;
};
