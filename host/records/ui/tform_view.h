#pragma once

#include "host/records/group_view.h"

#include <QDialog>

#include <optional>

class QTableWidget;

// The window 查看: one group's number, date, tester, the force and strength of its first six specimens
// and its valid values. Without a group it stays empty.
class TForm_view : public QDialog {
    Q_OBJECT
public:
    explicit TForm_view(const std::optional<vamo::records::ViewGrid>& grid, QWidget* parent = nullptr);

    QTableWidget* grid() const { return grid_; }

private:
    QTableWidget* grid_;
};
