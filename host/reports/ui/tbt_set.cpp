/*
 * A dialog that edits one method's report headings: a title line, a standard line and a grid of
 * rows, each row holding two name/text pairs, all read from and written to a HeadingStore. Grid
 * rows are written back one at a time. A user edit flags the row on its hidden ID cell, and
 * leaving the row, confirming or closing stores each flagged row and writes the returned ID back.
 * The loading_ flag silences both grid signals while the code itself changes cells, so only user
 * edits count. Title and standard reach the store only through confirm.
 */
#include "host/reports/ui/tbt_set.h"

#include "platform/dialogs.h"
#include "platform/ui/qt_text.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using vamo::platform::qt;
using vamo::platform::utf8;

// Grid columns: the hidden ID, then Name1, Text1, Name2, Text2.
constexpr int idColumn = 0;
constexpr int columnCount = 5;
// A per-row flag on the ID item: true from a user edit until the row has been stored.
constexpr int editedRole = Qt::UserRole + 1;

} // namespace

Tbt_set::Tbt_set(vamo::reports::HeadingStore& store, const vamo::methods::TestMethod& method,
                 vamo::platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      store_(store),
      method_(method),
      dialogs_(dialogs),
      title_(new QLineEdit),
      standard_(new QLineEdit),
      grid_(new QTableWidget(0, columnCount)) {
    setObjectName("bt_set");
    setWindowTitle(QStringLiteral("表头设置"));
    title_->setObjectName("Edit_bt");
    standard_->setObjectName("Edit_jcyj");
    grid_->setObjectName("DBGrid1");
    grid_->setHorizontalHeaderLabels({"ID", QStringLiteral("名称"), QStringLiteral("内容"),
                                      QStringLiteral("名称"), QStringLiteral("内容")});
    grid_->setColumnHidden(idColumn, true);
    // Index 0 belongs to the hidden ID column and is never applied.
    const int widths[] = {0, 100, 200, 100, 200};
    for (int column = 1; column < columnCount; ++column) {
        grid_->setColumnWidth(column, widths[column]);
    }
    grid_->verticalHeader()->setVisible(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setMinimumWidth(620);

    auto* caption = new QLabel(QStringLiteral("报告表头设置"));
    caption->setObjectName("Label_caption");
    auto* edits = new QFormLayout;
    edits->addRow(QStringLiteral("表头:"), title_);
    edits->addRow(QStringLiteral("检测依据:"), standard_);
    auto* add = new QPushButton(QStringLiteral("增加"));
    auto* remove = new QPushButton(QStringLiteral("减少"));
    auto* defaults = new QPushButton(QStringLiteral("默认表头"));
    auto* confirmButton = new QPushButton(QStringLiteral("确认"));
    add->setObjectName("Button_add");
    remove->setObjectName("Button_remove");
    defaults->setObjectName("Button_default");
    confirmButton->setObjectName("Button_confirm");
    // No button is auto-default, so pressing Enter in a line edit or a cell editor does not press
    // one of them.
    for (auto* button : {add, remove, defaults, confirmButton}) {
        button->setAutoDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    for (auto* button : {add, remove, defaults, confirmButton}) {
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(edits);
    layout->addWidget(caption);
    layout->addWidget(grid_);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &Tbt_set::addRow);
    connect(remove, &QPushButton::clicked, this, &Tbt_set::removeRow);
    connect(defaults, &QPushButton::clicked, this, &Tbt_set::fillDefaults);
    connect(confirmButton, &QPushButton::clicked, this, &Tbt_set::confirm);
    // itemChanged also fires for setText and setData done in code, which is why those calls run
    // with loading_ set.
    connect(grid_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { markEdited(item->row()); });
    connect(grid_, &QTableWidget::currentCellChanged, this,
            [this](int currentRow, int, int previousRow, int) { leaveRow(previousRow, currentRow); });

    load();
}

void Tbt_set::load() {
    // setRowCount and setItem below emit the grid signals; with loading_ set, those signals
    // neither flag rows nor store the rows being replaced.
    loading_ = true;
    const auto titles = store_.titles();
    title_->setText(qt(titles.title));
    standard_->setText(qt(titles.standard));
    const auto rows = store_.rows();
    grid_->setRowCount(0);
    for (const auto& row : rows) {
        const int index = grid_->rowCount();
        grid_->insertRow(index);
        const QString texts[] = {QString::number(row.id), qt(row.name1), qt(row.text1), qt(row.name2),
                                 qt(row.text2)};
        for (int column = 0; column < columnCount; ++column) {
            grid_->setItem(index, column, new QTableWidgetItem(texts[column]));
        }
    }
    loading_ = false;
}

void Tbt_set::markEdited(int row) {
    if (loading_ || row < 0) {
        return;
    }
    if (auto* id = grid_->item(row, idColumn)) {
        id->setData(editedRole, true);
    }
}

// Only a move to another row stores; moving between cells of one row keeps collecting edits.
void Tbt_set::leaveRow(int previousRow, int currentRow) {
    if (!loading_ && previousRow >= 0 && previousRow != currentRow) {
        storeRow(previousRow);
    }
}

void Tbt_set::storeRow(int row) {
    auto* id = grid_->item(row, idColumn);
    if (id == nullptr || !id->data(editedRole).toBool()) {
        return;
    }
    const auto text = [this, row](int column) {
        const auto* item = grid_->item(row, column);
        return item == nullptr ? std::string() : utf8(item->text());
    };
    // The ID cell's text becomes the stored ID; text that is not a number gives 0.
    vamo::reports::HeadingRow stored{id->text().toLongLong(), text(1), text(2), text(3), text(4)};
    vamo::platform::runShowingError(dialogs_, [&] {
        // The store returns the row's ID. It is written back and the flag cleared under loading_,
        // so neither change flags the row again. If store throws, the flag stays set and the row
        // is tried again the next time it is left.
        const auto newId = store_.store(stored);
        loading_ = true;
        id->setText(QString::number(newId));
        id->setData(editedRole, false);
        loading_ = false;
    });
}

void Tbt_set::addRow() {
    vamo::platform::runShowingError(dialogs_, [this] {
        // An empty row is stored first so that the new grid row starts with its store ID; if that
        // fails, no row is added.
        const auto id = store_.store({});
        loading_ = true;
        const int index = grid_->rowCount();
        grid_->insertRow(index);
        grid_->setItem(index, idColumn, new QTableWidgetItem(QString::number(id)));
        for (int column = 1; column < columnCount; ++column) {
            grid_->setItem(index, column, new QTableWidgetItem);
        }
        loading_ = false;
        // Selecting the new row after loading_ is cleared lets leaveRow store the row just left.
        grid_->setCurrentCell(index, 1);
    });
    // Cleared here again in case the call ended early while the flag was still set.
    loading_ = false;
}

void Tbt_set::removeRow() {
    const int row = grid_->currentRow();
    auto* id = row >= 0 ? grid_->item(row, idColumn) : nullptr;
    if (id == nullptr) {
        return;
    }
    vamo::platform::runShowingError(dialogs_, [this, id, row] {
        // The grid row is removed only after the store has removed it; a failed removal keeps the
        // row.
        store_.remove(id->text().toLongLong());
        // The row is gone: moving off it must not store it again.
        loading_ = true;
        grid_->removeRow(row);
    });
    loading_ = false;
}

void Tbt_set::fillDefaults() {
    // A method without a default title changes nothing; the filled-in lines are stored only by
    // confirm.
    if (method_.defaultTitle.empty()) {
        return;
    }
    title_->setText(qt(method_.defaultTitle));
    standard_->setText(qt(method_.defaultStandard));
}

void Tbt_set::leaveGrid() {
    // Moving off the current cell commits an open cell editor and stores the row.
    const int row = grid_->currentRow();
    // Clearing the current item emits currentCellChanged with this row as the previous one, so
    // leaveRow usually stores it already. The explicit call then finds the flag cleared and
    // returns.
    grid_->setCurrentItem(nullptr);
    if (row >= 0 && row < grid_->rowCount()) {
        storeRow(row);
    }
}

void Tbt_set::confirm() {
    leaveGrid();
    // A failed store keeps the dialog open with its edits.
    if (!vamo::platform::runShowingError(dialogs_, [this] {
            store_.confirm({utf8(title_->text()), utf8(standard_->text())});
        })) {
        return;
    }
    // Reloading shows the store's current rows and titles. accept then reaches done, whose
    // leaveGrid finds no current row.
    load();
    accept();
}

void Tbt_set::done(int result) {
    // Closing leaves the current row: an edited row is stored however the editor closes.
    leaveGrid();
    QDialog::done(result);
}
