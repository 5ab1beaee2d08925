/*
 * Builds the 查看 dialog for one group: a title, an optional fixed-size grid of the group's view, a
 * warning line and an optional history table. Each part without data stays empty or hidden.
 * showHistory fills the warning from the history's unavailable or warning text and fills the table
 * from its lines.
 */
#include "host/records/ui/tform_view.h"

#include "platform/ui/qt_text.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using vamo::platform::qt;
namespace records = vamo::records;

TForm_view::TForm_view(const std::optional<records::ViewGrid>& grid,
                       const std::optional<records::GroupHistory>& history, QWidget* parent)
    : QDialog(parent),
      grid_(new QTableWidget),
      history_(new QTableWidget),
      warning_(new QLabel) {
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
        // Row 0 and column 0 act as headers: painted in the button colour and, with only the
        // enabled flag, neither selectable nor editable.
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
            // One width per column, taken from viewColumnWidths by column index.
            grid_->setColumnWidth(column, records::viewColumnWidths[static_cast<std::size_t>(column)]);
        }
        // The whole grid in view, without scroll bars.
        const int frame = 2 * grid_->frameWidth();
        // The hidden headers' lengths are the sums of the column widths and row heights; adding
        // both frames gives a minimum size that shows every cell.
        grid_->setMinimumSize(grid_->horizontalHeader()->length() + frame,
                              grid_->verticalHeader()->length() + frame);
    }

    warning_->setObjectName("Label_warning");
    warning_->setWordWrap(true);
    warning_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    // Hidden until showHistory has a notice to show.
    warning_->hide();
    history_->setObjectName("StringGrid_history");
    history_->setColumnCount(4);
    history_->setHorizontalHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("事件"), QStringLiteral("内容")});
    history_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    history_->setSelectionBehavior(QAbstractItemView::SelectRows);
    history_->verticalHeader()->hide();
    history_->horizontalHeader()->setStretchLastSection(true);
    // The table and its title stay hidden when there is no history.
    history_->hide();
    auto* historyTitle = new QLabel(QStringLiteral("历史记录"));
    historyTitle->setObjectName("Label_history");
    historyTitle->hide();
    if (history) {
        showHistory(*history);
        historyTitle->show();
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(grid_);
    layout->addWidget(warning_);
    layout->addWidget(historyTitle);
    layout->addWidget(history_, 1);
}

void TForm_view::showHistory(const records::GroupHistory& history) {
    // unavailable comes before warning: when both are set, only unavailable is shown.
    const std::string& notice = !history.unavailable.empty() ? history.unavailable : history.warning;
    if (!notice.empty()) {
        warning_->setText(qt(notice));
        warning_->show();
    }
    // An unavailable history shows no lines, even when lines is not empty, and the table stays
    // hidden.
    if (!history.unavailable.empty()) {
        return;
    }
    history_->setRowCount(static_cast<int>(history.lines.size()));
    for (std::size_t row = 0; row < history.lines.size(); ++row) {
        const records::HistoryLine& line = history.lines[row];
        int column = 0;
        for (const std::string* text : {&line.time, &line.user, &line.what, &line.details}) {
            history_->setItem(static_cast<int>(row), column++, new QTableWidgetItem(qt(*text)));
        }
    }
    history_->resizeColumnsToContents();
    history_->setMinimumHeight(160);
    history_->show();
    // The dialog grows whenever the history is available, even with no lines.
    resize(760, 720);
}
