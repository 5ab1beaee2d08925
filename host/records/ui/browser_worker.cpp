/*
 * Runs the record browser's queries and exports in the worker's thread and turns their progress
 * into the worker's signals. Each job opens its own source: the station folder when no lab
 * connection string is given, otherwise the lab source with its station filter. The job runs
 * through namingTheLabDatabase and reports through an events object that paces its signals by one
 * timer rule and reads the window's cancel flag at each step. A failure is caught and sent as text
 * in the Ended signal; a query sends one last progress report before it.
 */
#include "host/records/ui/browser_worker.h"

#include "host/records/record_source.h"

#include <QElapsedTimer>

namespace records = vamo::records;

namespace {

// Progress reaches the window at most this often, so that a fast query does not flood its event queue.
constexpr int reportIntervalMs = 50;

// When the next report is due: at the start, at the end, and then every interval.
class ReportPace {
public:
    // The timer starts at construction, so the first report that is not forced waits a full
    // interval.
    ReportPace() { shown_.start(); }
    bool due(bool atStartOrEnd) {
        // A forced report passes whatever the time, and every report that passes restarts the
        // interval: a forced report at 0 ms, then a check at 30 ms fails and one at 55 ms passes.
        if (!atStartOrEnd && !shown_.hasExpired(reportIntervalMs)) {
            return false;
        }
        shown_.restart();
        return true;
    }

private:
    QElapsedTimer shown_;
};

std::unique_ptr<records::RecordSource> openSource(const BrowserWorker::JobSource& source) {
    if (source.labDatabase.empty()) {
        return std::make_unique<records::StationFolderSource>(source.outputFolder);
    }
    auto lab = std::make_unique<records::LabRecordSource>(source.labDatabase, source.stationFolder);
    lab->setStation(source.labStation);
    return lab;
}

// A query's events in the worker: what it lists and cannot read is gathered and sent with the count.
class QueryReporter : public records::QueryEvents {
public:
    QueryReporter(BrowserWorker& worker, const records::RecordList& list, const std::atomic<bool>& cancelled)
        : worker_(worker),
          list_(list),
          cancelled_(cancelled) {}

    bool proceed(std::size_t examined) override {
        // Only the first entry forces a report; the end of the query is sent by query() itself
        // after the run.
        if (pace_.due(examined == 0)) {
            send(examined);
        }
        // Returns false once the flag is set, so the query stops before the next entry; what was
        // gathered stays in report_ until the final send.
        return !cancelled_;
    }
    // The row is copied at once: in date order a later insert shifts rows, so this index may point
    // to another group afterwards.
    void listed(std::size_t row) override { report_.listed.push_back(list_.row(row)); }
    void unreadable(const std::string& fileName, const std::string& reason) override {
        report_.unreadable.emplace_back(fileName, reason);
    }

    void send(std::size_t examined) {
        report_.examined = examined;
        emit worker_.queryProgress(report_);
        // Cleared after each send, so each report carries only what was found since the previous
        // one.
        report_ = {};
    }

private:
    BrowserWorker& worker_;
    const records::RecordList& list_;
    const std::atomic<bool>& cancelled_;
    ReportPace pace_;
    BrowserWorker::QueryReport report_;
};

class ExportReporter : public records::ExportEvents {
public:
    ExportReporter(BrowserWorker& worker, const std::atomic<bool>& cancelled)
        : worker_(worker),
          cancelled_(cancelled) {}

    bool proceed(std::size_t read, std::size_t listed) override { return report(false, read, listed); }
    bool proceedWriting(std::size_t written, std::size_t listed) override {
        return report(true, written, listed);
    }

private:
    bool report(bool writing, std::size_t done, std::size_t listed) {
        // Forced at the first and the last item of each phase, so 0 and `listed` reach the window
        // whenever the export reports them.
        if (pace_.due(done == 0 || done == listed)) {
            emit worker_.exportProgress(writing, done, listed);
        }
        return !cancelled_;
    }

    BrowserWorker& worker_;
    const std::atomic<bool>& cancelled_;
    ReportPace pace_;
};

} // namespace

void BrowserWorker::query(const JobSource& source, vamo::methods::MethodId method,
                          const records::GroupFilter& filter, const std::atomic<bool>& cancelled) {
    // The list lives only for this job; the window receives copies of its rows through the
    // reports.
    records::RecordList list;
    QueryReporter reporter(*this, list, cancelled);
    records::QueryOutcome outcome;
    std::string failure;
    try {
        // The source is a temporary, so it and its connections are destroyed when this statement
        // ends, still in the worker's thread.
        outcome =
            namingTheLabDatabase([&] { return openSource(source)->query(method, filter, list, reporter); });
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // The groups listed before a failure are shown too; the status says the list is not whole.
    reporter.send(outcome.examined);
    emit queryEnded(outcome, failure);
}

void BrowserWorker::exportGroups(const JobSource& source, const ExportRequest& request,
                                 const std::atomic<bool>& cancelled) {
    ExportReporter reporter(*this, cancelled);
    records::ExportOutcome outcome;
    std::string failure;
    try {
        outcome = namingTheLabDatabase([&] {
            return records::exportGroups(request.file, request.sheetName, request.headers, request.list,
                                         *openSource(source), reporter);
        });
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // No final progress signal is sent here; the export's last one is the forced report at done ==
    // listed.
    emit exportEnded(outcome, failure);
}
