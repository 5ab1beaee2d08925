#pragma once

#include "host/records/lab/lab_record_source.h"
#include "host/records/record_browser.h"
#include "host/reports/report_actions.h"
#include "platform/dialogs.h"

#include <QDialog>
#include <QElapsedTimer>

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
class QLineEdit;
class QPushButton;
class QTableView;
class RecordListModel;

// The record browser "打 印": lists the group record files of one test method by number or by date,
// shows one group (查看), deletes groups, exports the listed groups to Excel and hands a group to the
// report printing. The groups come from the station's output folder or, when the settings name one, from
// the lab database (every station, with a station column and filter). The logic is the display-free
// RecordBrowser and its sources; this window shows it.
class Tprint_all_Form : public QDialog {
    Q_OBJECT
public:
    // Asks where to write the Excel file; none when the user cancels.
    using ExportFileQuestion = std::function<std::optional<std::filesystem::path>(const QString& suggestion)>;

    Tprint_all_Form(std::filesystem::path stationFolder, vamo::platform::Dialogs& dialogs,
                    vamo::reports::ReportActions& reports, QWidget* parent = nullptr);

    void setExportFileQuestion(ExportFileQuestion question) { askExportFile_ = std::move(question); }

    QComboBox* methodChoice() const { return method_; }
    QComboBox* filterKind() const { return kind_; }
    // 本站记录 (0) or 实验室数据库 (1); the station filter of the lab database.
    QComboBox* sourceChoice() const { return source_; }
    QComboBox* stationChoice() const { return station_; }
    QTableView* grid() const { return grid_; }
    bool querying() const { return querying_; }
    bool exporting() const { return exporting_; }
    QString statusText(int panel) const;

    // The buttons.
    void query();
    // 停止查询: stops a running export, else a running query.
    void stopQuery();
    void view();
    void deleteSelected();
    void deleteListed();
    void print();
    void editHeadings();
    void exportToExcel();

    void done(int result) override;

private:
    class QueryProgress;
    // The method chosen in the method list.
    vamo::methods::MethodId chosenMethod() const;
    class ExportProgress;

    void buildControls();
    void onKindChanged(int kind);
    void onSourceChanged(int source);
    void onStationChanged(int station);
    // Switches to the lab database after filling the station filter; false after the message when it does
    // not answer.
    bool openLabSource();
    void showSource(bool lab);
    void runQuery();
    vamo::records::GroupFilter currentFilter() const;
    void selectRow(std::optional<std::size_t> row);
    std::optional<std::size_t> selectedRow() const;
    // The group file of the selected row, or none after the message "选择试验纪录".
    std::optional<std::filesystem::path> selectedGroupFile();
    void noteUnreadable(const std::string& fileName, const std::string& reason);
    void noteIndexNotSaved(const std::string& reason);
    template <typename Action>
    void handled(Action&& action);

    vamo::platform::Dialogs& dialogs_;
    vamo::reports::ReportActions& reports_;
    vamo::records::RecordBrowser browser_;
    std::unique_ptr<vamo::records::LabRecordSource> lab_; // none when the settings name no lab database
    ExportFileQuestion askExportFile_;

    bool querying_ = false;
    bool stopRequested_ = false;
    bool restartRequested_ = false;
    bool closing_ = false;
    bool exporting_ = false;
    bool exportStopRequested_ = false;
    QElapsedTimer progressShown_;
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
    QPushButton* stopButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QCheckBox* curves_ = nullptr;
    std::array<QLabel*, 3> status_{};
};
