#include "host/records/ui/tform_view.h"

#include "platform/ui/qt_text.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using vamo::platform::qt;
namespace records = vamo::records;

TForm_view::TForm_view(const std::optional<records::ViewGrid>& grid, QWidget* parent)
    : QDialog(parent),
      grid_(new QTableWidget) {
    setObjectName("Form_view");
    setWindowTitle(QStringLiteral("查看"));
    auto* title = new QLabel(QStringLiteral("数据查看"));
    title->setObjectName("Label1");
    QFont titleFont = title->font();
    titleFont.setPointSize(titleFont.pointSize() + 6);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    grid_->setObjectName("StringGrid1");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFocusPolicy(Qt::NoFocus);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    if (grid) {
        grid_->setColumnCount(records::viewColumns);
        grid_->setRowCount(records::viewRows);
        const QBrush fixed = palette().button();
        for (int row = 0; row < records::viewRows; ++row) {
            for (int column = 0; column < records::viewColumns; ++column) {
                auto* item = new QTableWidgetItem(
                    qt((*grid)[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]));
                if (row == 0 || column == 0) {
                    item->setBackground(fixed);
                    item->setFlags(Qt::ItemIsEnabled);
                }
                grid_->setItem(row, column, item);
            }
        }
        for (int column = 0; column < records::viewColumns; ++column) {
            grid_->setColumnWidth(column, records::viewColumnWidths[static_cast<std::size_t>(column)]);
        }
        // The whole grid in view, without scroll bars.
        const int frame = 2 * grid_->frameWidth();
        grid_->setMinimumSize(grid_->horizontalHeader()->length() + frame,
                              grid_->verticalHeader()->length() + frame);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(grid_);
}
