#pragma once

#include "host/records/record_browser.h"

#include <QAbstractTableModel>
#include <QBrush>

// The record browser's listed groups as a table for the grid: the browser's headers and rows, the file
// name in the last (hidden) column. The browser changes first and this model then tells the grid, row by
// row, so a query of thousands of groups costs the grid no more than the rows it shows.
class RecordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `fixedColumn` paints column 0, which holds the group numbers, like a header.
    RecordListModel(const vamo::records::RecordBrowser& browser, QBrush fixedColumn,
                    QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The browser listed a row at `row`.
    void rowAdded(int row);
    // The browser removed the row at `row`.
    void rowRemoved(int row);
    // The browser's rows and headers are about to change all at once, and have changed.
    void beginChange();
    void endChange();

private:
    const vamo::records::RecordBrowser& browser_;
    QBrush fixedColumn_;
    int shownRows_ = 0; // the rows the grid knows of
};
