/*
 * Runs the record browser window. It builds the filter controls, a result table that shows the
 * RecordBrowser's list through RecordListModel, a column of buttons and three status panels. A
 * query or an export is posted to the BrowserWorker that lives in workerThread_, together with a
 * fresh shared cancel flag. The worker's progress and end signals cross threads, so their slots
 * run on the window's thread. Each job is bracketed by beginJob/endJob, and updateControls keeps
 * the buttons in step with job_ and the source. Every change to browser_'s list is wrapped in
 * beginChange/endChange or reported as rowAdded/rowRemoved, so the view never reads a list the
 * model has not been told about.
 */
#include "host/records/ui/tprint_all_form.h"

#include "host/methods/method_catalogue.h"
#include "host/records/browser_texts.h"
#include "host/records/group_view.h"
#include "host/records/ui/deleted_groups_dialog.h"
#include "host/records/ui/record_list_model.h"
#include "host/records/ui/tform_view.h"
#include "host/records/xlsx_export.h"
#include "lab/lab_setting.h"
#include "platform/ui/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using vamo::platform::qt;
using vamo::platform::utf8;
namespace methods = vamo::methods;
namespace records = vamo::records;

namespace {

// The item data of the method list that holds the MethodId (the plain item data is the record prefix).
constexpr int methodIdRole = Qt::UserRole + 1;

// Auto-default is off because a QDialog makes push buttons auto-default, and Enter in a number
// field would otherwise press one of them.
QPushButton* makeButton(const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption));
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// Dates become day numbers, so the filter compares whole days as plain integers.
std::int64_t dayNumberOf(const QDate& date) {
    return records::dayNumber(date.year(), date.month(), date.day());
}

// An empty result from the dialog means the user cancelled. The path is built from a u8string so
// the chosen name is read as UTF-8 and not in the system's narrow encoding.
std::optional<std::filesystem::path> askWithFileDialog(QWidget* parent, const QString& suggestion) {
    const QString chosen = QFileDialog::getSaveFileName(parent, QStringLiteral("导出Excel"), suggestion,
                                                        QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    const std::string name = utf8(chosen);
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

} // namespace

// Members initialise in their declaration order. browser_ and events_ use stationFolder before it
// is moved into stationFolder_, and labDatabase_ reads stationFolder_ only after that move.
// Reordering these members in the header would break this.
Tprint_all_Form::Tprint_all_Form(std::filesystem::path stationFolder, vamo::platform::Dialogs& dialogs,
                                 vamo::reports::ReportActions& reports, QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs),
      reports_(reports),
      browser_(stationFolder / "output"),
      events_(stationFolder),
      deletion_(events_),
      askExportFile_([this](const QString& suggestion) { return askWithFileDialog(this, suggestion); }),
      stationFolder_(std::move(stationFolder)),
      labDatabase_(vamo::lab::labReaderSetting(stationFolder_)) {
    // lab_ stays null when no lab database is set; every lab-side step checks it or runs only
    // after the lab source was opened.
    if (!labDatabase_.empty()) {
        lab_ = std::make_unique<records::LabRecordSource>(labDatabase_, stationFolder_);
    }
    setObjectName("print_all_Form");
    setWindowTitle(qt(records::browserCaption));
    // The controls must exist before the lines below touch kind_ and the date pickers, and before
    // the catch below writes to status_[2].
    buildControls();
    // The filter kind at opening is 试验日期, which also sets both dates to today.
    kind_->setCurrentIndex(static_cast<int>(records::GroupFilter::Kind::Date));
    // The direct call sets the dates even when the index was already Date and no signal came.
    onKindChanged(kind_->currentIndex());
    resize(1000, 640);

    // The worker has no parent, so it can be moved to the thread. deleteLater on finished destroys
    // it in its own thread once the thread's loop ends.
    worker_ = new BrowserWorker;
    worker_->moveToThread(&workerThread_);
    connect(&workerThread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &BrowserWorker::queryProgress, this, &Tprint_all_Form::showQueryProgress);
    connect(worker_, &BrowserWorker::queryEnded, this, &Tprint_all_Form::endQuery);
    connect(worker_, &BrowserWorker::exportProgress, this, &Tprint_all_Form::showExportProgress);
    connect(worker_, &BrowserWorker::exportEnded, this, &Tprint_all_Form::endExport);
    workerThread_.start();

    // A delete or restore whose entry was written and whose file did not move (the program ended in
    // between) is completed before anything is listed.
    try {
        // The status panel exists by now because buildControls ran above.
        deletion_.completeAnnouncedMoves();
    } catch (const std::exception& error) {
        status_[2]->setText(qt(std::string("历史记录无法读取: ") + error.what()));
    }
}

// Restore rights depend on the role, so the buttons are reevaluated.
void Tprint_all_Form::setUser(const vamo::users::LoginState& user) {
    events_.setUser(user.userName);
    role_ = user.role;
    updateControls();
}

Tprint_all_Form::~Tprint_all_Form() {
    // A job checks its flag before every group: the wait is at most one group file (or one request to the
    // lab database). Reports still queued for this window are dropped with it.
    cancelJob();
    // quit ends the thread's loop only after the job in progress returns. After cancelJob that
    // happens at the job's next flag check, and wait blocks until then.
    workerThread_.quit();
    workerThread_.wait();
}

// The stretch factors 2, 2, 1 and 3 give the range box the most width; the result box takes all
// the spare height.
void Tprint_all_Form::buildControls() {
    auto* choices = new QHBoxLayout;
    choices->addWidget(makeSourceBox(), 2);
    choices->addWidget(makeMethodBox(), 2);
    choices->addWidget(makeKindBox(), 1);
    choices->addWidget(makeRangeBox(), 3);

    auto* middle = new QHBoxLayout;
    middle->addWidget(makeResultBox(), 1);
    middle->addLayout(makeButtons());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(middle, 1);
    layout->addWidget(makeStatusBar());
}

// Index 0 is the station's folder and index 1 the lab database; onSourceChanged and sourceChoice
// rely on that order.
QWidget* Tprint_all_Form::makeSourceBox() {
    source_ = new QComboBox;
    source_->setObjectName("ComboBox_source");
    source_->addItems({QStringLiteral("本站记录"), QStringLiteral("实验室数据库")});
    if (lab_) {
        source_->setItemData(1, qt("全部站点的记录: " + lab_->target()), Qt::ToolTipRole);
    } else {
        // The lab entry stays visible, disabled, and says how to set it.
        auto* model = qobject_cast<QStandardItemModel*>(source_->model());
        // The combo box's default model is a QStandardItemModel, which is what makes this cast and
        // per-item disabling possible.
        model->item(1)->setEnabled(false);
        source_->setItemData(1, qt(records::labDatabaseUnsetText), Qt::ToolTipRole);
        source_->setToolTip(qt(records::labDatabaseUnsetText));
    }
    // It is connected after the items are added, so filling the list does not call
    // onSourceChanged.
    connect(source_, &QComboBox::currentIndexChanged, this, &Tprint_all_Form::onSourceChanged);
    station_ = new QComboBox;
    station_->setObjectName("ComboBox_station");
    // Empty data stands for every station; openLabSource keeps this first entry when it refills
    // the list.
    station_->addItem(QStringLiteral("全部站点"), QString());
    station_->setEnabled(false);
    connect(station_, &QComboBox::currentIndexChanged, this, &Tprint_all_Form::onStationChanged);

    auto* box = new QGroupBox(QStringLiteral("记录来源："));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(source_);
    layout->addWidget(station_);
    return box;
}

// Each entry shows the record name, keeps the record prefix as plain data and as tooltip, and the
// MethodId under methodIdRole, which chosenMethod reads.
QWidget* Tprint_all_Form::makeMethodBox() {
    method_ = new QComboBox;
    method_->setObjectName("ComboBox_sydx");
    for (const methods::MethodId id : methods::browserMethods()) {
        const methods::TestMethod& method = methods::testMethod(id);
        method_->addItem(qt(method.recordName), qt(method.recordPrefix));
        method_->setItemData(method_->count() - 1, qt(method.recordPrefix), Qt::ToolTipRole);
        method_->setItemData(method_->count() - 1, static_cast<int>(id), methodIdRole);
    }
    method_->setCurrentIndex(0);

    auto* box = new QGroupBox(QStringLiteral("选择实验对象："));
    (new QHBoxLayout(box))->addWidget(method_);
    return box;
}

// The item order must match the values of GroupFilter::Kind, because onKindChanged and
// currentFilter compare the index with those values.
QWidget* Tprint_all_Form::makeKindBox() {
    kind_ = new QComboBox;
    kind_->setObjectName("ComboBox_xzxm");
    kind_->addItems({QStringLiteral("试验编号"), QStringLiteral("试验日期")});
    connect(kind_, &QComboBox::currentIndexChanged, this, &Tprint_all_Form::onKindChanged);

    auto* box = new QGroupBox(QStringLiteral("选择项目："));
    (new QHBoxLayout(box))->addWidget(kind_);
    return box;
}

QWidget* Tprint_all_Form::makeRangeBox() {
    // Both number fields start at "1", and their text goes into the filter as typed.
    numberFrom_ = new QLineEdit(QStringLiteral("1"));
    numberFrom_->setObjectName("Edit_bh1");
    numberTo_ = new QLineEdit(QStringLiteral("1"));
    numberTo_->setObjectName("Edit_bh2");
    dateFrom_ = new QDateEdit;
    dateFrom_->setObjectName("DateTimePicker1");
    dateTo_ = new QDateEdit;
    dateTo_->setObjectName("DateTimePicker2");
    for (QDateEdit* picker : {dateFrom_, dateTo_}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }

    auto* box = new QGroupBox;
    auto* range = new QGridLayout(box);
    range->addWidget(new QLabel(QStringLiteral("待查询的编号从：")), 0, 0);
    range->addWidget(numberFrom_, 0, 1);
    range->addWidget(new QLabel(QStringLiteral("到")), 0, 2);
    range->addWidget(numberTo_, 0, 3);
    range->addWidget(new QLabel(QStringLiteral("试验日期从：")), 1, 0);
    range->addWidget(dateFrom_, 1, 1);
    range->addWidget(new QLabel(QStringLiteral("到")), 1, 2);
    range->addWidget(dateTo_, 1, 3);
    return box;
}

// The file-name and lab-group columns are never shown. The station column is hidden here and shown
// by showSource only for the lab.
QWidget* Tprint_all_Form::makeResultBox() {
    grid_ = new QTableView;
    grid_->setObjectName("StringGrid1");
    model_ = new RecordListModel(browser_, palette().button(), this);
    grid_->setModel(model_);
    grid_->setColumnHidden(records::gridFileNameColumn, true);
    grid_->setColumnHidden(records::gridLabGroupColumn, true);
    grid_->setColumnHidden(records::gridStationColumn, true);
    // The station leads the row when it is shown.
    grid_->horizontalHeader()->moveSection(records::gridStationColumn, 0);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 10);
    // This width applies to logical column 0 and not to whichever column is shown first.
    grid_->setColumnWidth(0, 170);

    auto* box = new QGroupBox(QStringLiteral("查询的结果"));
    (new QVBoxLayout(box))->addWidget(grid_);
    return box;
}

// Only the buttons that updateControls enables or disables are kept as members; the rest live on
// through the layout.
QLayout* Tprint_all_Form::makeButtons() {
    queryButton_ = makeButton("BitBtn_cx", "查  询");
    auto* stopButton = makeButton("BitBtn_tzcx", "停止查询");
    auto* viewButton = makeButton("BitBtn_ck", "查     看");
    auto* deleteButton = makeButton("BitBtn_sc", "删除当前数据记录");
    auto* deleteAllButton = makeButton("BitBtn_scqb", "删除查询到的数据记录");
    auto* printButton = makeButton("BitBtn_dy", "打  印");
    curves_ = new QCheckBox(QStringLiteral("曲线打印"));
    curves_->setObjectName("CheckBox_qxdy");
    auto* headingsButton = makeButton("BitBtn_btsz", "表头设置");
    auto* printSetupButton = makeButton("BitBtn_dysz", "打印设置");
    printSetupButton->hide();
    exportButton_ = makeButton("BitBtn_dcexcel", "导出Excel");
    restoreButton_ = makeButton("BitBtn_hf", "恢复已删除记录");
    deleteButtons_ = {deleteButton, deleteAllButton};
    exitButton_ = makeButton("BitBtn_tc", "退出");

    connect(queryButton_, &QPushButton::clicked, this, &Tprint_all_Form::query);
    connect(stopButton, &QPushButton::clicked, this, &Tprint_all_Form::stopQuery);
    connect(viewButton, &QPushButton::clicked, this, &Tprint_all_Form::view);
    connect(deleteButton, &QPushButton::clicked, this, &Tprint_all_Form::deleteSelected);
    connect(deleteAllButton, &QPushButton::clicked, this, &Tprint_all_Form::deleteListed);
    connect(printButton, &QPushButton::clicked, this, &Tprint_all_Form::print);
    connect(headingsButton, &QPushButton::clicked, this, &Tprint_all_Form::editHeadings);
    connect(exportButton_, &QPushButton::clicked, this, &Tprint_all_Form::exportToExcel);
    connect(restoreButton_, &QPushButton::clicked, this, &Tprint_all_Form::restoreDeleted);
    // The exit button goes through accept, which reaches done and cancels a running job.
    connect(exitButton_, &QPushButton::clicked, this, &Tprint_all_Form::accept);

    auto* buttons = new QVBoxLayout;
    for (QWidget* control : std::initializer_list<QWidget*>{
             queryButton_, stopButton, viewButton, deleteButton, deleteAllButton, restoreButton_, printButton,
             curves_, headingsButton, printSetupButton, exportButton_}) {
        buttons->addWidget(control);
    }
    buttons->addStretch();
    buttons->addWidget(exitButton_);
    return buttons;
}

// Panel 0 says what runs or how it ended, panel 1 shows progress, and panel 2 gathers unreadable
// files, unsaved index notes and history errors. Panel 2 takes the stretch and so the remaining
// width.
QStatusBar* Tprint_all_Form::makeStatusBar() {
    auto* statusBar = new QStatusBar;
    statusBar->setObjectName("StatusBar1");
    statusBar->setSizeGripEnabled(false);
    for (std::size_t panel = 0; panel < status_.size(); ++panel) {
        status_[panel] = new QLabel;
        status_[panel]->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        if (panel < 2) {
            status_[panel]->setMinimumWidth(200);
        }
        statusBar->addWidget(status_[panel], panel < 2 ? 0 : 1);
    }
    return statusBar;
}

QString Tprint_all_Form::statusText(int panel) const {
    // at() throws for any panel outside 0 to 2; a negative panel becomes a huge size_t and throws
    // too.
    return status_.at(static_cast<std::size_t>(panel))->text();
}

void Tprint_all_Form::onSourceChanged(int source) {
    // If the lab database cannot be opened, the choice falls back to index 0. The blocker keeps
    // that reset from calling this slot again.
    if (source == 1 && !openLabSource()) {
        // Back to the station's records, which always work.
        const QSignalBlocker blocker(source_);
        source_->setCurrentIndex(0);
        source = 0;
    }
    showSource(source == 1);
}

// The stations are fetched before station_ is touched, so a failure leaves the old station list
// and the current source as they were.
bool Tprint_all_Form::openLabSource() {
    if (!lab_) {
        return false;
    }
    std::vector<vamo::lab::LabStation> stations;
    try {
        stations = lab_->stations();
    } catch (const std::exception& error) {
        dialogs_.error(records::labDatabaseUnreachableText(error.what()));
        return false;
    }
    // The blocker stops onStationChanged while the list is cleared and refilled; setStation at the
    // end applies the final choice once.
    const QSignalBlocker blocker(station_);
    const QString chosen = station_->currentData().toString();
    station_->clear();
    station_->addItem(QStringLiteral("全部站点"), QString());
    for (const auto& station : stations) {
        station_->addItem(qt(station.name), qt(station.key));
        station_->setItemData(station_->count() - 1, qt(station.key), Qt::ToolTipRole);
    }
    // The earlier choice is kept by its key. If that station is no longer listed, findData gives
    // -1 and max turns it into 0, every station.
    station_->setCurrentIndex(std::max(0, station_->findData(chosen)));
    lab_->setStation(utf8(station_->currentData().toString()));
    return true;
}

// The source change alters what the browser lists, so the model is told to reset around it. Delete
// and restore depend on the source, hence updateControls.
void Tprint_all_Form::showSource(bool lab) {
    model_->beginChange();
    browser_.setSource(lab ? lab_.get() : nullptr);
    model_->endChange();
    grid_->setColumnHidden(records::gridStationColumn, !lab);
    station_->setEnabled(lab);
    updateControls();
}

// Only the lab source's station changes here; the listed rows stay until the next query.
void Tprint_all_Form::onStationChanged(int) {
    if (lab_) {
        lab_->setStation(utf8(station_->currentData().toString()));
    }
}

void Tprint_all_Form::onKindChanged(int kind) {
    const bool byNumber = kind == static_cast<int>(records::GroupFilter::Kind::Number);
    numberFrom_->setEnabled(byNumber);
    numberTo_->setEnabled(byNumber);
    dateFrom_->setEnabled(!byNumber);
    dateTo_->setEnabled(!byNumber);
    // Both dates go back to today on every change of kind, including a change to numbers.
    dateFrom_->setDate(QDate::currentDate());
    dateTo_->setDate(QDate::currentDate());
}

records::GroupFilter Tprint_all_Form::currentFilter() const {
    records::GroupFilter filter;
    // Any index other than Number's counts as Date. Both ranges are filled whatever the kind.
    filter.kind = kind_->currentIndex() == static_cast<int>(records::GroupFilter::Kind::Number)
                      ? records::GroupFilter::Kind::Number
                      : records::GroupFilter::Kind::Date;
    filter.numberFrom = utf8(numberFrom_->text());
    filter.numberTo = utf8(numberTo_->text());
    filter.dateFrom = dayNumberOf(dateFrom_->date());
    filter.dateTo = dayNumberOf(dateTo_->date());
    return filter;
}

// For the station's folder only the output folder is set. lab_ is non-null in the lab branch,
// because the browser lists from the lab only after showSource(true), which follows a successful
// openLabSource.
BrowserWorker::JobSource Tprint_all_Form::jobSource() const {
    BrowserWorker::JobSource source;
    source.outputFolder = browser_.outputFolder();
    if (!browser_.listsStationFolder()) {
        source.labDatabase = labDatabase_;
        source.stationFolder = stationFolder_;
        source.labStation = lab_->station();
    }
    return source;
}

void Tprint_all_Form::beginJob(Job job) {
    job_ = job;
    // Each job gets its own flag, and the posted lambda holds a shared owner of it. The worker's
    // flag therefore outlives endJob's reset, and a late cancel cannot reach a newer job.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    updateControls();
}

void Tprint_all_Form::endJob() {
    job_ = Job::None;
    cancel_.reset();
    updateControls();
}

void Tprint_all_Form::cancelJob() {
    // With no job running there is no flag, so stopping or closing while idle does nothing.
    if (cancel_) {
        *cancel_ = true;
        updateControls();
    }
}

void Tprint_all_Form::updateControls() {
    const bool idle = job_ == Job::None;
    queryButton_->setEnabled(idle);
    exportButton_->setEnabled(idle);
    source_->setEnabled(idle);
    for (QPushButton* button : deleteButtons_) {
        button->setEnabled(idle && browser_.source().deletesGroups());
    }
    // Restoring is the Admin's, for the station's own records.
    const bool mayRestore = records::mayRestoreDeletedGroups(role_);
    restoreButton_->setEnabled(idle && browser_.listsStationFolder() && mayRestore);
    restoreButton_->setToolTip(mayRestore ? QString() : qt(records::restoreAdminOnlyText));
    // Once the job is cancelled the window may go: closing waits for the job's last group.
    exitButton_->setEnabled(idle || *cancel_);
}

void Tprint_all_Form::query() {
    // The button is disabled during a job, but the method can still be called directly, so it
    // guards too.
    if (job_ != Job::None) {
        return;
    }
    status_[0]->setText(qt(records::queryRunningText));
    status_[1]->setText(qt(records::queryProgressText(0)));
    status_[2]->clear();
    status_[2]->setToolTip({});
    unreadable_.clear();
    // The list is emptied and set to the chosen method before the job starts, so the rows the
    // worker reports land in an empty list of that method.
    model_->beginChange();
    browser_.clear(chosenMethod());
    model_->endChange();
    const records::GroupFilter filter = currentFilter();
    // The ordering is fixed at the start, so rows arriving later are placed by this query's filter
    // even if the user switches the kind meanwhile.
    queryOrder_ = filter.kind;
    beginJob(Job::Query);
    // jobSource() and browser_.method() are evaluated here on the window's thread; the worker
    // receives only the captured values and the flag.
    QMetaObject::invokeMethod(worker_,
                              [worker = worker_, source = jobSource(), method = browser_.method(), filter,
                               cancel = cancel_] { worker->query(source, method, filter, *cancel); });
}

void Tprint_all_Form::showQueryProgress(const BrowserWorker::QueryReport& report) {
    for (const records::GroupRow& row : report.listed) {
        // addListed returns where the row was inserted, and the model is told that exact position.
        model_->rowAdded(static_cast<int>(browser_.addListed(row, queryOrder_)));
    }
    for (const auto& [fileName, reason] : report.unreadable) {
        noteUnreadable(fileName, reason);
    }
    status_[1]->setText(qt(records::queryProgressText(report.examined)));
}

void Tprint_all_Form::endQuery(const records::QueryOutcome& outcome, const std::string& failure) {
    // endJob runs first, so the controls come back even when the failure path returns early. Rows
    // already listed stay after a failure or a stop.
    endJob();
    status_[1]->clear();
    if (!failure.empty()) {
        status_[0]->setText(qt(records::queryFailedText));
        dialogs_.error(failure);
        return;
    }
    status_[0]->setText(qt(outcome.complete ? records::queryEndedText : records::queryStoppedText));
    if (!outcome.indexNotSaved.empty()) {
        noteIndexNotSaved(outcome.indexNotSaved);
    }
}

void Tprint_all_Form::stopQuery() {
    cancelJob();
}

// accept, reject and the Escape key all reach done, so every way of closing cancels the job.
void Tprint_all_Form::done(int result) {
    // Closing the window cancels a running query or export; the destructor waits for it to end.
    cancelJob();
    QDialog::done(result);
}

std::optional<std::size_t> Tprint_all_Form::selectedRow() const {
    // With single row selection, at most one row is selected, so the first row is the selection.
    const auto rows = grid_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(rows.front().row());
}

void Tprint_all_Form::selectRow(std::optional<std::size_t> row) {
    // Clearing first means an empty row leaves nothing selected.
    grid_->clearSelection();
    if (row) {
        grid_->selectRow(static_cast<int>(*row));
    }
}

// With no row selected, existingGroupFile gets an empty row. Any empty result shows the message.
std::optional<std::filesystem::path> Tprint_all_Form::selectedGroupFile() {
    auto file = namingTheLabDatabase([&] { return browser_.existingGroupFile(selectedRow()); });
    if (!file) {
        dialogs_.message(records::noSelectionText, records::noSelectionCaption);
    }
    return file;
}

void Tprint_all_Form::noteUnreadable(const std::string& fileName, const std::string& reason) {
    unreadable_.emplace_back(fileName, reason);
    // The panel names the first unreadable file and the count; the tooltip lists every file with
    // its reason, one per line. For example, two bad files show the first file's name with 2 and
    // two tooltip lines.
    status_[2]->setText(qt(records::unreadableFilesText(unreadable_.front().first, unreadable_.size())));
    QStringList details;
    for (const auto& [name, why] : unreadable_) {
        details << qt(name + ": " + why);
    }
    status_[2]->setToolTip(details.join('\n'));
}

void Tprint_all_Form::noteIndexNotSaved(const std::string& reason) {
    // Beside the unreadable files, when there are: the list is whole, only the next query will be slower.
    const QString text = qt(records::indexNotSavedText(reason));
    const QString shown = status_[2]->text();
    // The note is appended after four spaces, and as a new tooltip line, so the unreadable-file
    // note stays visible.
    status_[2]->setText(shown.isEmpty() ? text : shown + QStringLiteral("    ") + text);
    const QString details = status_[2]->toolTip();
    status_[2]->setToolTip(details.isEmpty() ? text : details + '\n' + text);
}

void Tprint_all_Form::view() {
    // The window opens even without a selection and then stays empty. A failing readGroupView goes
    // to runShowingError and no window opens, while a history failure is shown inside the window.
    vamo::platform::runShowingError(dialogs_, [&] {
        std::optional<records::ViewGrid> grid;
        std::optional<records::GroupHistory> history;
        if (const auto file = selectedGroupFile()) {
            grid = records::readGroupView(*file);
            try {
                history = namingTheLabDatabase([&] { return browser_.groupHistory(selectedRow()); });
            } catch (const std::exception& error) {
                history = records::GroupHistory{};
                history->unavailable = std::string("历史记录无法读取: ") + error.what();
            }
        }
        TForm_view window(grid, history, this);
        window.exec();
    });
}

std::optional<std::string> Tprint_all_Form::askDeleteReason(const std::string& prompt) {
    auto reason = dialogs_.input(records::deleteCaption, prompt);
    if (!reason) {
        return std::nullopt;
    }
    // A reason made only of spaces, tabs or line breaks counts as missing and gets its own
    // message; cancelling returns none silently.
    if (reason->find_first_not_of(" \t\r\n") == std::string::npos) {
        dialogs_.message(records::deleteReasonMissingText, records::deleteCaption);
        return std::nullopt;
    }
    return reason;
}

void Tprint_all_Form::showNotDeleted(const records::RecordBrowser::DeleteOutcome& outcome) {
    if (!outcome.errors.empty()) {
        dialogs_.error(records::notDeletedText(outcome.errors));
    }
}

void Tprint_all_Form::deleteSelected() {
    const auto row = selectedRow();
    if (!row || job_ != Job::None || !browser_.source().deletesGroups()) {
        return;
    }
    const auto reason = askDeleteReason(std::string(records::deleteReasonPrompt));
    if (!reason) {
        return;
    }
    vamo::platform::runShowingError(dialogs_, [&] {
        // A failed delete keeps its row, so the size before and after tells whether the model must
        // drop the row.
        const std::size_t listed = browser_.list().size();
        const auto outcome = browser_.deleteRow(*row, deletion_, *reason);
        if (browser_.list().size() < listed) {
            model_->rowRemoved(static_cast<int>(*row));
        }
        // The browser's outcome chooses the row to select next, or none.
        selectRow(outcome.select);
        showNotDeleted(outcome);
    });
}

void Tprint_all_Form::deleteListed() {
    if (job_ != Job::None || !browser_.source().deletesGroups() || browser_.list().empty()) {
        return;
    }
    const auto reason = askDeleteReason(records::deleteListedReasonPrompt(browser_.list().size()));
    if (!reason) {
        return;
    }
    vamo::platform::runShowingError(dialogs_, [&] {
        model_->beginChange();
        records::RecordBrowser::DeleteOutcome outcome;
        try {
            outcome = browser_.deleteAll(deletion_, *reason);
        } catch (...) {
            model_->endChange();
            throw;
        }
        model_->endChange();
        showNotDeleted(outcome);
    });
}

void Tprint_all_Form::restoreDeleted() {
    // Only the station's own deleted folder can be restored from; the dialog checks the role
    // itself.
    if (job_ != Job::None || !browser_.listsStationFolder()) {
        return;
    }
    DeletedGroupsDialog window(deletion_, role_, dialogs_, this);
    window.exec();
}

vamo::methods::MethodId Tprint_all_Form::chosenMethod() const {
    // The stored int is cast back to MethodId; it was written from the same enum in makeMethodBox.
    return static_cast<vamo::methods::MethodId>(method_->currentData(methodIdRole).toInt());
}

void Tprint_all_Form::print() {
    vamo::platform::runShowingError(dialogs_, [&] {
        const auto file = selectedGroupFile();
        if (!file) {
            return;
        }
        // A file of the station is checked against its history first: one changed outside the program
        // is printed only when the operator says so.
        if (browser_.listsStationFolder()) {
            std::string warning;
            try {
                const auto check = vamo::history::checkGroupFile(stationFolder_, file->filename());
                if (check.status == vamo::history::GroupCheck::Status::ChangedOutside) {
                    warning = records::checkWarning(check);
                }
            } catch (const std::exception& error) {
                warning = std::string("历史记录无法读取, 记录未经核对: ") + error.what();
            }
            if (!warning.empty()
                && !dialogs_.askYesNo(records::printChangedFileText(warning), records::changedFileCaption)) {
                return;
            }
        }
        reports_.print(*file, chosenMethod(), curves_->isChecked());
    });
}

void Tprint_all_Form::editHeadings() {
    vamo::platform::runShowingError(dialogs_, [&] { reports_.editHeadings(chosenMethod()); });
}

// The file is chosen before the job starts. The suggestion is the home folder, the record name and
// today as yyyyMMdd, with .xlsx.
void Tprint_all_Form::exportToExcel() {
    if (job_ != Job::None) {
        return;
    }
    if (browser_.list().empty()) {
        dialogs_.message("没有查询到的数据记录", "导出Excel");
        return;
    }
    const methods::TestMethod& method = methods::testMethod(browser_.method());
    const QString suggestion = QDir::home().filePath(
        qt(method.recordName) + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral(".xlsx"));
    auto file = askExportFile_(suggestion);
    if (!file) {
        return;
    }
    // A name without an extension gets .xlsx, so "results" becomes "results.xlsx"; a name with
    // another extension is kept as it is.
    if (file->extension().empty()) {
        file->replace_extension(".xlsx");
    }
    // Saved for endExport's message, since the outcome does not name the file.
    exportFile_ = *file;
    // The export writes the groups listed now: they cannot change while it runs.
    BrowserWorker::ExportRequest request{*file, method.recordName, browser_.headers(), browser_.list()};
    status_[0]->setText(qt(records::exportRunningText));
    status_[1]->setText(qt(records::exportProgressText(0, request.list.size())));
    beginJob(Job::Export);
    QMetaObject::invokeMethod(worker_,
                              [worker = worker_, source = jobSource(), request = std::move(request),
                               cancel = cancel_] { worker->exportGroups(source, request, *cancel); });
}

void Tprint_all_Form::showExportProgress(bool writing, std::size_t done, std::size_t listed) {
    // writing switches the text from reading groups to writing the workbook; done counts up to
    // listed.
    status_[1]->setText(
        qt(writing ? records::exportWritingText(done, listed) : records::exportProgressText(done, listed)));
}

void Tprint_all_Form::endExport(const records::ExportOutcome& outcome, const std::string& failure) {
    endJob();
    status_[1]->clear();
    if (!failure.empty()) {
        status_[0]->setText(qt(records::exportFailedText));
        dialogs_.error(failure);
        return;
    }
    // A stopped export only sets the status; there is no message.
    if (!outcome.complete) {
        status_[0]->setText(qt(records::exportStoppedText));
        return;
    }
    status_[0]->setText(qt(records::exportEndedText));
    std::string text = "已导出" + std::to_string(outcome.groups) + "组数据记录到 " + exportFile_.string();
    // For a group file that could not be read, only the values already in the list were exported;
    // each such file is named on its own line.
    if (!outcome.unreadableFiles.empty()) {
        text += "\n以下记录文件无法读取, 只导出了列表中的数值: ";
        for (const auto& name : outcome.unreadableFiles) {
            text += "\n" + name;
        }
    }
    dialogs_.message(text, "导出Excel");
}
