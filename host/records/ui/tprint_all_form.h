#pragma once

#include "host/records/lab/lab_record_source.h"
#include "host/records/record_browser.h"
#include "host/records/ui/browser_worker.h"
#include "host/reports/report_actions.h"
#include "host/users/login.h"
#include "platform/dialogs.h"

#include <QDialog>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class RecordListModel;

// The record browser "打 印": lists the group record files of one test method by number or by date,
// shows one group (查看), deletes groups, exports the listed groups to Excel and hands a group to the
// report printing. The groups come from the station's output folder or, when the settings name one, from
// the lab database (every station, with a station column and filter). The logic is the display-free
// RecordBrowser and its sources; this window shows it. 查  询 and 导出Excel run in the window's worker
// thread (BrowserWorker), one at a time, and show their progress in the status bar; 停止查询 or closing
// the window cancels them. While one runs, the buttons that would start another or change the listed rows
// are off.
//
// Nothing is deleted for good: the deletes ask for a reason and move the group files into the deleted
// folder (GroupDeletion), and 恢复已删除记录 lists them, for a user of role Admin to restore. The window
// completes, when it opens, the moves the history announced and the program did not finish.
class Tprint_all_Form : public QDialog {
    Q_OBJECT
public:
    // Asks where to write the Excel file; none when the user cancels.
    using ExportFileQuestion = std::function<std::optional<std::filesystem::path>(const QString& suggestion)>;

    Tprint_all_Form(std::filesystem::path stationFolder, vamo::platform::Dialogs& dialogs,
                    vamo::reports::ReportActions& reports, QWidget* parent = nullptr);
    // Cancels a running query or export and waits for the worker thread to end.
    ~Tprint_all_Form() override;

    void setExportFileQuestion(ExportFileQuestion question) { askExportFile_ = std::move(question); }
    // The logged-on user: the deletes name them, and only the role Admin may restore.
    void setUser(const vamo::users::LoginState& user);

    QComboBox* methodChoice() const { return method_; }
    QComboBox* filterKind() const { return kind_; }
    // 本站记录 (0) or 实验室数据库 (1); the station filter of the lab database.
    QComboBox* sourceChoice() const { return source_; }
    QComboBox* stationChoice() const { return station_; }
    QTableView* grid() const { return grid_; }
    // Whether a query or an export runs (until the worker reports its end).
    bool querying() const { return job_ == Job::Query; }
    bool exporting() const { return job_ == Job::Export; }
    QString statusText(int panel) const;

    // The buttons.
    void query();
    // 停止查询: cancels the running query or export.
    void stopQuery();
    void view();
    void deleteSelected();
    void deleteListed();
    // 恢复已删除记录: the window of the deleted groups.
    void restoreDeleted();
    void print();
    void editHeadings();
    void exportToExcel();

    void done(int result) override;

private:
    enum class Job { None, Query, Export };

    // The method chosen in the method list.
    vamo::methods::MethodId chosenMethod() const;

    // The areas of the window.
    void buildControls();
    QWidget* makeSourceBox();
    QWidget* makeMethodBox();
    QWidget* makeKindBox();
    QWidget* makeRangeBox();
    QWidget* makeResultBox();
    QLayout* makeButtons();
    QStatusBar* makeStatusBar();

    void onKindChanged(int kind);
    void onSourceChanged(int source);
    void onStationChanged(int station);
    // Switches to the lab database after filling the station filter; false after the message when it does
    // not answer.
    bool openLabSource();
    void showSource(bool lab);
    vamo::records::GroupFilter currentFilter() const;
    void selectRow(std::optional<std::size_t> row);
    std::optional<std::size_t> selectedRow() const;
    // The group file of the selected row, or none after the message "选择试验纪录".
    std::optional<std::filesystem::path> selectedGroupFile();
    void noteUnreadable(const std::string& fileName, const std::string& reason);
    void noteIndexNotSaved(const std::string& reason);
    // The reason of a delete, asked with `prompt`; none when cancelled or empty (after a message).
    std::optional<std::string> askDeleteReason(const std::string& prompt);
    void showNotDeleted(const vamo::records::RecordBrowser::DeleteOutcome& outcome);

    // The worker's jobs: where they read, their start and end, and what they report.
    BrowserWorker::JobSource jobSource() const;
    void beginJob(Job job);
    void endJob();
    void cancelJob();
    // Enables the buttons that suit the running job and the source.
    void updateControls();
    void showQueryProgress(const BrowserWorker::QueryReport& report);
    void endQuery(const vamo::records::QueryOutcome& outcome, const std::string& failure);
    void showExportProgress(bool writing, std::size_t done, std::size_t listed);
    void endExport(const vamo::records::ExportOutcome& outcome, const std::string& failure);

    vamo::platform::Dialogs& dialogs_;
    vamo::reports::ReportActions& reports_;
    vamo::records::RecordBrowser browser_;
    vamo::events::StationEvents events_;
    vamo::records::GroupDeletion deletion_;
    std::string role_;
    std::unique_ptr<vamo::records::LabRecordSource> lab_; // none when the settings name no lab database
    ExportFileQuestion askExportFile_;

    std::filesystem::path stationFolder_;
    std::string labDatabase_; // the lab database's connection string; "" when the settings name none

    QThread workerThread_;
    BrowserWorker* worker_ = nullptr; // lives in workerThread_ and goes when it ends
    Job job_ = Job::None;
    BrowserWorker::CancelFlag cancel_; // of the running job
    vamo::records::GroupFilter::Kind queryOrder_ =
        vamo::records::GroupFilter::Kind::Date; // of the running query
    std::filesystem::path exportFile_; // of the running export
    std::vector<std::pair<std::string, std::string>> unreadable_; // file name, reason

    QComboBox* method_ = nullptr;
    QComboBox* kind_ = nullptr;
    QComboBox* source_ = nullptr;
    QComboBox* station_ = nullptr;
    std::vector<QPushButton*> deleteButtons_;
    QLineEdit* numberFrom_ = nullptr;
    QLineEdit* numberTo_ = nullptr;
    QDateEdit* dateFrom_ = nullptr;
    QDateEdit* dateTo_ = nullptr;
    QTableView* grid_ = nullptr;
    RecordListModel* model_ = nullptr;
    QPushButton* queryButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QCheckBox* curves_ = nullptr;
    std::array<QLabel*, 3> status_{};
};
