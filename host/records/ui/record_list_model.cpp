/*
 * Presents the browser's list to a Qt view, with shownRows_ as the row count the view has been
 * told of. rowAdded and rowRemoved change that count by one row inside Qt's insert and remove
 * notices. beginChange and endChange wrap a whole reset that sets the count to the list's size and
 * refreshes the headers.
 */
#include "host/records/ui/record_list_model.h"

#include "platform/ui/qt_text.h"

using vamo::platform::qt;
namespace records = vamo::records;

RecordListModel::RecordListModel(const records::RecordBrowser& browser, QBrush fixedColumn, QObject* parent)
    : QAbstractTableModel(parent),
      browser_(browser),
      fixedColumn_(std::move(fixedColumn)) {
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int RecordListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : records::gridColumns;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    // Rows past shownRows_ or past the list are empty, so a view that asks between a browser
    // change and its notice gets nothing.
    if (!index.isValid() || index.row() >= shownRows_
        || static_cast<std::size_t>(index.row()) >= browser_.list().size()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return qt(browser_.list().row(
            static_cast<std::size_t>(index.row()))[static_cast<std::size_t>(index.column())]);
    }
    if (role == Qt::BackgroundRole && index.column() == 0) {
        return fixedColumn_;
    }
    return {};
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    // The station column is checked first, so it gets its header wherever it lies relative to
    // gridVisibleColumns; other sections past the visible columns, such as the file name, get
    // none.
    if (section == records::gridStationColumn) {
        return qt(records::stationColumnHeader);
    }
    if (section < 0 || section >= records::gridVisibleColumns) {
        return {};
    }
    return qt(browser_.headers()[static_cast<std::size_t>(section)]);
}

void RecordListModel::rowAdded(int row) {
    beginInsertRows({}, row, row);
    ++shownRows_;
    endInsertRows();
}

void RecordListModel::rowRemoved(int row) {
    beginRemoveRows({}, row, row);
    --shownRows_;
    endRemoveRows();
}

void RecordListModel::beginChange() {
    beginResetModel();
}

void RecordListModel::endChange() {
    shownRows_ = static_cast<int>(browser_.list().size());
    endResetModel();
    // Headers are refreshed too, as the browser's headers may change along with the reset.
    emit headerDataChanged(Qt::Horizontal, 0, records::gridColumns - 1);
}
