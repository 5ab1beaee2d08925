#pragma once

#include "host/records/lab/lab_record_source.h"
#include "host/records/record_query.h"
#include "host/records/xlsx_export.h"

#include <QObject>

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The record browser's queries and Excel exports, run in a thread of their own so that the window stays
// responsive. The window posts one job at a time to the worker's thread; the job reports by queued signals
// and ends at its next group once its cancel flag is set. Each job opens a source of its own in the
// worker's thread: a database connection (the group files' SQLite connections, the lab database's) is
// never used by two threads, and the job reads nothing of the window.
class BrowserWorker : public QObject {
    Q_OBJECT
public:
    // Where a job reads its groups.
    struct JobSource {
        std::filesystem::path outputFolder; // the station's records
        // The lab database's connection string; empty for the station's output folder.
        std::string labDatabase;
        std::filesystem::path stationFolder; // of the station's group file template, for the lab source
        std::string labStation; // the lab's station filter; "" for every station
    };

    // What a query found since its last report.
    struct QueryReport {
        std::size_t examined = 0; // entries examined since the query began
        std::vector<vamo::records::GroupRow> listed; // in the order the query listed them
        std::vector<std::pair<std::string, std::string>> unreadable; // file name, reason
    };

    struct ExportRequest {
        std::filesystem::path file;
        std::string_view sheetName; // the method's record name (the catalogue's, which lasts)
        std::array<std::string_view, vamo::records::gridVisibleColumns> headers;
        vamo::records::RecordList list; // a copy of the listed groups
    };

    // One job's cancel flag: set by the window, read by the job; shared, so that either may end first.
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    // The jobs, run in the worker's thread. Each ends with its Ended signal: complete, cancelled or failed.
    void query(const JobSource& source, vamo::methods::MethodId method,
               const vamo::records::GroupFilter& filter, const std::atomic<bool>& cancelled);
    void exportGroups(const JobSource& source, const ExportRequest& request,
                      const std::atomic<bool>& cancelled);

signals:
    // At the query's start, then at most every progress interval, and once more before it ends.
    void queryProgress(const BrowserWorker::QueryReport& report);
    // `failure`: the text to show when the query failed; empty when it did not.
    void queryEnded(const vamo::records::QueryOutcome& outcome, const std::string& failure);
    // Groups read (or rows written, while `writing`) of those listed.
    void exportProgress(bool writing, std::size_t done, std::size_t listed);
    void exportEnded(const vamo::records::ExportOutcome& outcome, const std::string& failure);
};

// Runs `action` and returns what it returns; a lab database that does not answer is thrown on with the text
// the window shows for it (the server named, and the advice to use this station's records).
template <typename Action>
auto namingTheLabDatabase(Action&& action) {
    try {
        return action();
    } catch (const vamo::lab::LabDatabaseError& error) {
        throw std::runtime_error(vamo::records::labDatabaseUnreachableText(error.what()));
    }
}
