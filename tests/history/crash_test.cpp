#include "history/detail_json.h"
#include "history/station_check.h"
#include "storage/query.h"
#include "storage/transaction.h"
#include "tests/history/history_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vamo::history {
namespace {

using testing::HistoryStation;

// Runs `work` in a child process until it is killed with SIGKILL after `delay`.
template <typename Work>
void killWhileRunning(std::chrono::milliseconds delay, Work work) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        try {
            work();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;
}

TEST(HistoryCrash, KilledWhileAppendingLeavesAWholeChain) {
    HistoryStation station;
    StationHistory::open(station.folder());
    std::int64_t before = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        killWhileRunning(std::chrono::milliseconds(150 + 37 * round), [&] {
            auto history = StationHistory::open(station.folder());
            for (int i = 0;; ++i) {
                history.append(
                    {"张工", "站", std::string(kind::logOn), "",
                     DetailJson().text("text", std::string(static_cast<std::size_t>(i % 3000), 'x')).json(),
                     ""});
            }
        });
        const auto history = StationHistory::open(station.folder());
        const auto entries = history.entriesFrom(1);
        EXPECT_TRUE(checkChain(entries).empty()) << checkChain(entries).front().text();
        EXPECT_GT(static_cast<std::int64_t>(entries.size()), before) << "the child appended nothing";
        before = static_cast<std::int64_t>(entries.size());
    }
}

TEST(HistoryCrash, AnEntryAndTheChangeItRecordsCommitTogether) {
    HistoryStation station;
    const auto groupPath = station.file("SNKY-1$28.mdb");
    {
        auto group = storage::Database::create(groupPath.string());
        group.execute("Create Table stored(n int)");
    }
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        killWhileRunning(std::chrono::milliseconds(150 + 41 * round), [&] {
            auto group = storage::Database::open(groupPath.string());
            for (int n = 0;; ++n) {
                AttachedHistory history(group, station.folder());
                storage::Transaction transaction(group);
                group.execute("insert into stored(n) values(?)", {std::to_string(round * 1000000 + n)});
                history.append({"张工", "站", std::string(kind::specimenStored), "SNKY-1$28.mdb",
                                DetailJson().number("specimen", round * 1000000 + n).json(), ""});
                transaction.commit();
            }
        });
        auto group = storage::Database::open(groupPath.string());
        std::set<std::string> stored;
        for (storage::Query rows(group, "select n from stored"); !rows.eof(); rows.next()) {
            stored.insert(rows.field("n"));
        }
        const auto history = StationHistory::open(station.folder());
        const auto entries = history.entriesFrom(1);
        EXPECT_TRUE(checkChain(entries).empty());
        std::set<std::string> logged;
        for (const auto& entry : entries) {
            logged.insert(detailValue(entry.detail, "specimen").value_or("?"));
        }
        EXPECT_EQ(stored, logged) << "a change without its entry, or an entry without its change";
        EXPECT_FALSE(stored.empty());
    }
}

TEST(HistoryCrash, AFailedChangeLeavesNoEntry) {
    HistoryStation station;
    const auto groupPath = station.file("SNKY-1$28.mdb");
    auto group = storage::Database::create(groupPath.string());
    group.execute("Create Table stored(n int)");
    {
        AttachedHistory history(group, station.folder());
        storage::Transaction transaction(group);
        history.append({"张工", "站", std::string(kind::specimenStored), "SNKY-1$28.mdb", "{}", ""});
        EXPECT_ANY_THROW(group.execute("insert into missing_table(n) values(1)"));
    }
    EXPECT_EQ(StationHistory::open(station.folder()).lastSeq(), 0);
    // The history is detached again: the group file works on its own.
    group.execute("insert into stored(n) values(1)");
}

} // namespace
} // namespace vamo::history
