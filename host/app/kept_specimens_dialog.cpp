/*
 * Lists the specimens the station kept, shows the curve of the selected one, and lets an Admin
 * store it into a group or discard it. reload() refills the rows and the local copy of the entries
 * from the kept store and selects the first row. A change of selection redraws the curve and
 * re-enables the buttons through setBusy. Storing runs asynchronously: the buttons stay disabled
 * until the callback answers and reloads the list. Discarding runs at once and then reloads.
 */
#include "host/app/kept_specimens_dialog.h"

#include "host/app/core/specimen_chart.h"
#include "host/app/load_chart.h"
#include "host/methods/method_catalogue.h"
#include "host/users/user_store.h"
#include "platform/local_time.h"
#include "platform/number_text.h"
#include "platform/ui/qt_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vamo::host {

namespace {

using platform::qt;

// The order of these titles is the order of the cells that reload() builds for each row.
const QStringList columnTitles{QStringLiteral("时间"),   QStringLiteral("试验方法"),
                               QStringLiteral("试验员"), QStringLiteral("最大力(kN)"),
                               QStringLiteral("原因"),   QStringLiteral("组号")};

// Falls back to the library name itself when the catalogue does not know the library.
std::string methodName(const std::string& library) {
    const methods::TestMethod* method = methods::findByLibrary(library);
    return method != nullptr ? std::string(method->statusName) : library;
}

} // namespace

KeptSpecimensDialog::KeptSpecimensDialog(KeptSpecimens& kept, users::LoginState user,
                                         platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      kept_(kept),
      user_(std::move(user)),
      dialogs_(dialogs) {
    setObjectName("KeptSpecimensForm");
    setWindowTitle(QStringLiteral("未归档试件"));
    resize(1000, 800);
    auto* column = new QVBoxLayout(this);
    list_ = new QTableWidget(0, static_cast<int>(columnTitles.size()));
    list_->setObjectName("KeptList");
    list_->setHorizontalHeaderLabels(columnTitles);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->horizontalHeader()->setStretchLastSection(true);
    // The list and the curve share the height in a ratio of 1 to 3.
    column->addWidget(list_, 1);
    curve_ = new LoadChart;
    curve_->setObjectName("KeptCurve");
    column->addWidget(curve_, 3);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("存入组号:")));
    group_ = new QLineEdit;
    group_->setObjectName("Edit_group");
    row->addWidget(group_, 1);
    store_ = new QPushButton(QStringLiteral("存入试验记录"));
    store_->setObjectName("Button_store");
    discard_ = new QPushButton(QStringLiteral("放弃试件"));
    discard_->setObjectName("Button_discard");
    auto* close = new QPushButton(QStringLiteral("退出"));
    close->setObjectName("Button_close");
    row->addWidget(store_);
    row->addWidget(discard_);
    row->addWidget(close);
    column->addLayout(row);

    // Only the tool tips depend on the role here. setBusy is what actually disables the buttons
    // for anyone who is not an Admin.
    if (!users::isAdminRole(user_.role)) {
        const QString onlyAdmin = QStringLiteral("只有Admin用户可以存入或放弃未归档试件");
        store_->setToolTip(onlyAdmin);
        discard_->setToolTip(onlyAdmin);
    }
    connect(list_, &QTableWidget::itemSelectionChanged, this, &KeptSpecimensDialog::showSelected);
    connect(store_, &QPushButton::clicked, this, &KeptSpecimensDialog::storeSelected);
    connect(discard_, &QPushButton::clicked, this, &KeptSpecimensDialog::discardSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Called last, after the signals are connected, so selecting the first row already draws its
    // curve.
    reload();
}

void KeptSpecimensDialog::reload() {
    // If listing fails, the error is shown and entries_ keeps what it held before. The rows are
    // still rebuilt from it.
    platform::runShowingError(dialogs_, [&] { entries_ = kept_.list(); });
    list_->setRowCount(static_cast<int>(entries_.size()));
    for (int row = 0; row < static_cast<int>(entries_.size()); ++row) {
        const auto& entry = entries_[static_cast<std::size_t>(row)];
        QStringList cells;
        if (entry.file) {
            const RecordedSpecimen& specimen = entry.file->specimen;
            cells = {qt(platform::formatLocalTime(specimen.startedAt, "%Y-%m-%d %H:%M:%S")),
                     qt(methodName(specimen.library)),
                     qt(specimen.tester),
                     qt(platform::formatFixed(specimen.peakForce, 2)),
                     qt(specimen.notStoredReason),
                     qt(specimen.field("Edit_bh"))};
        } else {
            // An unreadable file shows its file name in the time column and the error in the
            // reason column. Its buttons stay disabled, because it has no file.
            cells = {qt(entry.path.filename().string()),
                     QString(),
                     QString(),
                     QString(),
                     QStringLiteral("文件损坏: ") + qt(entry.error),
                     QString()};
        }
        for (int column = 0; column < cells.size(); ++column) {
            list_->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    }
    list_->resizeColumnsToContents();
    if (!entries_.empty()) {
        // Selecting a row emits itemSelectionChanged and so calls showSelected. The explicit call
        // after this covers an empty list, where no selection signal comes.
        list_->selectRow(0);
    }
    showSelected();
}

// Returns null when nothing is selected, even if currentRow still names a row. The pointer points
// into entries_, so the next reload() makes it invalid.
const StationSpecimenFiles::KeptEntry* KeptSpecimensDialog::selected() const {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(entries_.size()) || list_->selectedItems().isEmpty()) {
        return nullptr;
    }
    return &entries_[static_cast<std::size_t>(row)];
}

void KeptSpecimensDialog::setBusy(bool busy) {
    busy_ = busy;
    // Both buttons are usable only when no store is pending, the selected entry has a readable
    // file, and the user's role is Admin.
    const bool usable = !busy && selected() != nullptr && selected()->file && users::isAdminRole(user_.role);
    store_->setEnabled(usable);
    discard_->setEnabled(usable);
}

void KeptSpecimensDialog::showSelected() {
    const auto* entry = selected();
    if (entry != nullptr && entry->file) {
        const RecordedSpecimen& specimen = entry->file->specimen;
        group_->setText(qt(specimen.field("Edit_bh")));
        drawSpecimen(*curve_, specimen, platform::formatFixed(specimen.peakForce, 2), true);
    } else {
        curve_->clearSeries();
        group_->clear();
    }
    curve_->refresh();
    // Re-evaluates the buttons for the new selection while keeping the current busy state.
    setBusy(busy_);
}

void KeptSpecimensDialog::storeSelected() {
    const auto* entry = selected();
    if (entry == nullptr || busy_) {
        return;
    }
    // The path and group are copied before the store starts, because the callback's reload()
    // replaces entries_ and so invalidates entry.
    const std::filesystem::path path = entry->path;
    const std::string group = platform::utf8(group_->text().trimmed());
    setBusy(true);
    // The store answers later. If the dialog has been destroyed by then, the callback returns
    // without touching this.
    const QPointer<KeptSpecimensDialog> self(this);
    const bool queued = platform::runShowingError(dialogs_, [&] {
        kept_.store(path, group, user_.userName, [self, this](const KeptSpecimens::Answer& answer) {
            if (self.isNull()) {
                return;
            }
            setBusy(false);
            dialogs_.message(answer.message, "存入试验记录");
            reload();
        });
    });
    // When the store could not even be queued, runShowingError returns false and no callback will
    // come, so the busy state is cleared here.
    if (!queued) {
        setBusy(false);
    }
}

void KeptSpecimensDialog::discardSelected() {
    const auto* entry = selected();
    if (entry == nullptr || busy_) {
        return;
    }
    // A cancelled reason box discards nothing.
    const auto reason = dialogs_.input("放弃试件", "放弃这个试件的原因:");
    if (!reason) {
        return;
    }
    std::string besides;
    if (platform::runShowingError(dialogs_,
                                  [&] { besides = kept_.discard(entry->path, *reason, user_.userName); })) {
        // The discard can return a further notice, which is shown only when it is not empty. The
        // list is reloaded only after a successful discard.
        if (!besides.empty()) {
            dialogs_.message(besides, "放弃试件");
        }
        reload();
    }
}

} // namespace vamo::host
