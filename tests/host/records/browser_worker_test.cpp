// The record browser's worker in a thread of its own, as the window runs it: a query and an export report
// their progress and end, a cancel stops them (an export while it reads or writes) and leaves no partial
// file, and a failure comes back as the text to show.
#include "host/records/ui/browser_worker.h"
#include "tests/host/records/group_files.h"
#include "tests/host/records/xlsx_sheet.h"
#include "tests/support/temp_station.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>

namespace vamo::records::testing {
namespace {

// One exportProgress signal's three arguments kept as a value, so a run's reports can be compared
// in order with the defaulted == against a case's cancel point and the expected first and last
// steps.
struct ExportReport {
    bool writing;
    std::size_t done;
    std::size_t listed;
    bool operator==(const ExportReport&) const = default;
};

struct BrowserWorkerTest : ::testing::Test {
    vamo::testing::TempStation station;
    std::filesystem::path output = station / "output";
    QThread thread;
    // The worker has no parent and is not deleted by the fixture: the connection to
    // QThread::finished below hands it to deleteLater, so it is deleted once its thread ends.
    BrowserWorker* worker = new BrowserWorker;
    QObject receiver; // in the test's thread: the reports arrive queued, as they reach the window
    // Read by the running job in the worker's thread and set either by the test or, through
    // cancelWhen, from inside the worker's own signal, so it has to be atomic.
    std::atomic<bool> cancelled{false};

    std::vector<BrowserWorker::QueryReport> queryReports;
    std::optional<std::pair<QueryOutcome, std::string>> queryEnd;
    std::vector<ExportReport> exportReports;
    std::optional<std::pair<ExportOutcome, std::string>> exportEnd;

    BrowserWorkerTest() {
        // Moved before the thread starts, so every job sent with invokeMethod runs in that thread,
        // and the connections to receiver, which stays in the test's thread, are queued.
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        QObject::connect(
            worker, &BrowserWorker::queryProgress, &receiver,
            [this](const BrowserWorker::QueryReport& report) { queryReports.push_back(report); });
        QObject::connect(worker, &BrowserWorker::queryEnded, &receiver,
                         [this](const QueryOutcome& outcome, const std::string& failure) {
                             queryEnd.emplace(outcome, failure);
                         });
        QObject::connect(worker, &BrowserWorker::exportProgress, &receiver,
                         [this](bool writing, std::size_t done, std::size_t listed) {
                             exportReports.push_back({writing, done, listed});
                         });
        QObject::connect(worker, &BrowserWorker::exportEnded, &receiver,
                         [this](const ExportOutcome& outcome, const std::string& failure) {
                             exportEnd.emplace(outcome, failure);
                         });
        // Started only after every connection is made; no job runs until runQuery or runExport
        // sends one.
        thread.start();
    }
    // quit and then wait, so the worker's thread has finished before the fixture's members are
    // destroyed, including the lists and receiver that its queued reports reach.
    ~BrowserWorkerTest() override {
        thread.quit();
        thread.wait();
    }

    // Only the output folder, with the other fields left empty; the lab database test below fills
    // the second field with a connection string and the third with the station folder.
    BrowserWorker::JobSource stationFolder() const { return {output, "", {}, ""}; }
    // Today's group 0 and `copies` copies of it: SNKY-0$28.mdb, SNKY-1$28.mdb, ...
    std::vector<std::string> writeGroups(int copies) const {
        // Group 0 is dated 20120312, so a March 2012 date filter lists it and all of its copies;
        // the original's name is put first, so writeGroups(300) returns 301 names.
        writeGroupFile(output / "SNKY-0$28.mdb", concreteGroup("0", "20120312"), {{"700.1", "31.1"}});
        auto names = copyGroupFile(output / "SNKY-0$28.mdb", "SNKY-", copies);
        names.insert(names.begin(), "SNKY-0$28.mdb");
        return names;
    }
    // Sets the cancel flag from the worker's own thread when `report` is sent: the job sees it at its next
    // step, wherever the test's thread is.
    template <typename Signal, typename When>
    QMetaObject::Connection cancelWhen(Signal report, When when) {
        // The connection is direct and made on the worker itself, so the lambda runs inside the
        // emit in the worker's thread, and the flag is set before the job takes its next step,
        // without waiting on the test's event loop; the returned connection lets a caller
        // disconnect it.
        return QObject::connect(
            worker, report, worker,
            [this, when](auto&&... arguments) {
                if (when(arguments...)) {
                    cancelled = true;
                }
            },
            Qt::DirectConnection);
    }
    void runQuery(const BrowserWorker::JobSource& source, const GroupFilter& filter) {
        // The functor is queued into the worker's thread because the worker lives there; the job
        // gets the fixture's flag, so a cancel set later reaches it.
        QMetaObject::invokeMethod(
            worker, [this, source, filter] { worker->query(source, concrete, filter, cancelled); });
        // qWaitFor spins the test thread's event loop, which is what delivers the queued reports,
        // until queryEnded has arrived or 60 s have passed; this ASSERT only leaves the helper,
        // and the caller's ASSERT_TRUE(queryEnd) stops the test.
        ASSERT_TRUE(QTest::qWaitFor([this] { return queryEnd.has_value(); }, 60'000));
    }
    void runExport(const std::filesystem::path& file, const RecordList& list) {
        BrowserWorker::ExportRequest request{file, "普通混凝土抗压",
                                             methods::testMethod(concrete).browserColumns->headers, list};
        QMetaObject::invokeMethod(worker, [this, request, source = stationFolder()] {
            worker->exportGroups(source, request, cancelled);
        });
        ASSERT_TRUE(QTest::qWaitFor([this] { return exportEnd.has_value(); }, 60'000));
    }
    // Entries whose names start with a dot in the station folder; the export test expects none
    // after any case, with or without a cancel.
    std::vector<std::string> hiddenEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(station.folder())) {
            if (entry.path().filename().string().starts_with(".")) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }
};

TEST_F(BrowserWorkerTest, AQueryReportsFromItsStartToItsEndEveryGroupItListsAndEveryFileItCannotRead) {
    auto names = writeGroups(300);
    std::ofstream(output / "SNKY-damaged$28.mdb") << "this is not a database";
    // The 301 group files plus the damaged one: 302 entries to examine.
    const std::size_t entries = names.size() + 1;
    runQuery(stationFolder(), byDate(20120301, 20120331));

    ASSERT_TRUE(queryEnd);
    EXPECT_EQ(queryEnd->second, "");
    EXPECT_TRUE(queryEnd->first.complete);
    EXPECT_EQ(queryEnd->first.examined, entries);
    ASSERT_GE(queryReports.size(), 2u);
    // The first report comes before any entry is read: examined 0 and nothing listed.
    EXPECT_EQ(queryReports.front().examined, 0u) << "a report at once";
    EXPECT_TRUE(queryReports.front().listed.empty());
    EXPECT_EQ(queryReports.back().examined, entries) << "and the last one before the end";
    std::vector<std::string> listed;
    std::vector<std::string> unreadable;
    std::size_t examined = 0;
    // Across all reports, examined never goes down, every listed row and every unreadable name is
    // gathered, and after sorting the listed files must equal the names written, each once.
    for (const auto& report : queryReports) {
        EXPECT_GE(report.examined, examined);
        examined = report.examined;
        for (const auto& row : report.listed) {
            listed.push_back(row[gridFileNameColumn]);
        }
        for (const auto& [fileName, reason] : report.unreadable) {
            unreadable.push_back(fileName);
        }
    }
    std::sort(listed.begin(), listed.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listed, names);
    EXPECT_EQ(unreadable, (std::vector<std::string>{"SNKY-damaged$28.mdb"}));
}

TEST_F(BrowserWorkerTest, ACancelledQueryEndsAtTheNextEntryAndSaysItIsNotWhole) {
    writeGroups(300);
    // The cancel is set by the very first report, the one with examined 0, so the job is expected
    // to stop before it opens any entry.
    cancelWhen(&BrowserWorker::queryProgress, [](const BrowserWorker::QueryReport&) { return true; });
    runQuery(stationFolder(), byDate(20120301, 20120331));
    ASSERT_TRUE(queryEnd);
    // A cancel is not a failure: the failure text stays empty and only complete is false.
    EXPECT_EQ(queryEnd->second, "");
    EXPECT_FALSE(queryEnd->first.complete);
    EXPECT_EQ(queryEnd->first.examined, 0u) << "cancelled at the first report, before the first entry";
    for (const auto& report : queryReports) {
        EXPECT_TRUE(report.listed.empty());
    }
}

TEST_F(BrowserWorkerTest, ALabDatabaseThatDoesNotAnswerIsTheQuerysFailureWithItsServerNamed) {
    // The socket path does not exist, so the connection fails; the failure text must start with
    // the connect message and name that server.
    runQuery({output, "host=/nonexistent/lab-socket dbname=lab user=station", station.folder(), ""},
             byDate(20120301, 20120331));
    ASSERT_TRUE(queryEnd);
    EXPECT_FALSE(queryEnd->first.complete);
    EXPECT_TRUE(queryEnd->second.starts_with("无法连接实验室数据库")) << queryEnd->second;
    EXPECT_NE(queryEnd->second.find("/nonexistent/lab-socket"), std::string::npos) << queryEnd->second;
}

TEST_F(BrowserWorkerTest, AnExportReportsItsReadingAndWritingAndACancelAtAnyStepLeavesNoPartialFile) {
    const auto names = writeGroups(300);
    RecordList list;
    for (const auto& name : names) {
        GroupRow row;
        // Column 0 carries the group number and gridFileNameColumn the file, which the export
        // reads back; 301 rows in all.
        row[0] = "0";
        row[gridFileNameColumn] = name;
        list.append(row);
    }
    const std::size_t listed = list.size();
    const auto workbook = station / "groups.xlsx";
    struct Case {
        const char* what;
        std::optional<ExportReport> cancelAt; // the report at which the export is cancelled
    };
    // Four cases: at the first reading report, at the first writing report, at the last writing
    // report with the workbook whole, and no cancel at all.
    const std::vector<Case> cases{
        {"while it reads", ExportReport{false, 0, listed}},
        {"while it writes", ExportReport{true, 0, listed}},
        {"when the workbook is whole, before it replaces the file", ExportReport{true, listed, listed}},
        {"never", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins with an older workbook in place, so after a cancel the file must still
        // hold exactly that text.
        std::ofstream(workbook, std::ios::trunc) << "an older export";
        cancelled = false;
        exportReports.clear();
        exportEnd.reset();
        QMetaObject::Connection cancelling;
        if (c.cancelAt) {
            cancelling = cancelWhen(&BrowserWorker::exportProgress,
                                    [at = *c.cancelAt](bool writing, std::size_t done, std::size_t all) {
                                        return ExportReport{writing, done, all} == at;
                                    });
        }
        runExport(workbook, list);
        // Disconnected so that one case's cancel cannot fire during the next case.
        QObject::disconnect(cancelling);
        ASSERT_TRUE(exportEnd);
        EXPECT_EQ(exportEnd->second, "");
        ASSERT_FALSE(exportReports.empty());
        EXPECT_EQ(exportReports.front(), (ExportReport{false, 0, listed}));
        EXPECT_TRUE(hiddenEntries().empty());
        if (c.cancelAt) {
            EXPECT_FALSE(exportEnd->first.complete);
            EXPECT_EQ(exportReports.back(), *c.cancelAt) << "nothing is reported after the cancel";
            EXPECT_EQ(station.read("groups.xlsx"), "an older export");
        } else {
            EXPECT_TRUE(exportEnd->first.complete);
            EXPECT_EQ(exportEnd->first.groups, listed);
            // A complete export reads every group (a reading report with done equal to listed) and
            // ends on the last writing report; the sheet holds one row per group plus one more,
            // 302 rows for 301 groups.
            EXPECT_NE(
                std::find(exportReports.begin(), exportReports.end(), ExportReport{false, listed, listed}),
                exportReports.end())
                << "every group read";
            EXPECT_EQ(exportReports.back(), (ExportReport{true, listed, listed}));
            EXPECT_EQ(sheetRows(sheetXml(workbook)).size(), listed + 1);
        }
    }
}

} // namespace
} // namespace vamo::records::testing
