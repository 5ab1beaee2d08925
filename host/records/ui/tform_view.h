#pragma once

#include "host/records/group_history.h"
#include "host/records/group_view.h"

#include <QDialog>

#include <optional>

class QLabel;
class QTableWidget;

// The window 查看: one group's number, date, tester, the force and strength of its first six specimens
// and its valid values; below them its history (who did what when) and, in red, what the check of its
// file found. Without a group it stays empty.
class TForm_view : public QDialog {
    Q_OBJECT
public:
    explicit TForm_view(const std::optional<vamo::records::ViewGrid>& grid,
                        const std::optional<vamo::records::GroupHistory>& history = std::nullopt,
                        QWidget* parent = nullptr);

    QTableWidget* grid() const { return grid_; }
    QTableWidget* historyList() const { return history_; }
    // The check's warning or why no history is shown; empty when the file matches its history.
    QLabel* warning() const { return warning_; }

private:
    void showHistory(const vamo::records::GroupHistory& history);

    QTableWidget* grid_;
    QTableWidget* history_;
    QLabel* warning_;
};
