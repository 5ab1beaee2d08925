/*
 * Kills a forked child with SIGKILL while it writes, then checks in the parent that nothing was
 * half written. killWhileRunning forks, runs endless work in the child and kills it after a delay.
 * The first test appends history entries in a loop and requires a whole chain that grows each
 * round. The second makes group changes whose entries are pending in the group file; the next
 * startStationHistory must complete the one the kill interrupted, so each committed change has
 * exactly one entry.
 */
#include "history/detail_json.h"
#include "history/station_check.h"
#include "history/station_start.h"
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
    // Only the child runs work; the parent sleeps, kills and reaps.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // A throw ends the child with status 3. _exit skips atexit handlers and static
        // destructors, which belong to the parent's test run.
        try {
            work();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    // The work loops forever, so the child can only end by throwing or by this kill.
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit status 0 or 3 means the work stopped before the kill, so the round tested no crash.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;
}

TEST(HistoryCrash, KilledWhileAppendingLeavesAWholeChain) {
    HistoryStation station;
    StationHistory::open(station.folder());
    std::int64_t before = 0;
    // Delays of 150, 187, … 335 ms move the kill to different points of a write.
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
        // The streamed message is built only on failure, when checkChain has findings, so front()
        // has an element.
        EXPECT_TRUE(checkChain(entries).empty()) << checkChain(entries).front().text();
        // Each round must add entries, or the kill tested nothing.
        EXPECT_GT(static_cast<std::int64_t>(entries.size()), before) << "the child appended nothing";
        before = static_cast<std::int64_t>(entries.size());
    }
}

TEST(HistoryCrash, AChangeAndItsEntryAreBothThereAfterTheStart) {
    HistoryStation station;
    const std::string name = "SNKY-1$28.mdb";
    const auto groupPath = station.file(name);
    testing::writeGroupFile(groupPath, testing::groupKeys("普通混凝土抗压", "1"), {});
    {
        auto group = storage::Database::open(groupPath.string());
        group.execute("insert into test_set(name,str) values('counter','0')");
    }
    // One start before the rounds sets up the history that the children append to.
    startStationHistory(station.folder(), "test");
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        killWhileRunning(std::chrono::milliseconds(150 + 41 * round), [&] {
            auto group = storage::Database::open(groupPath.string());
            HistoryConnection connection;
            // Round r counts from r × 1000000 + 1, so its values stay apart from earlier rounds'
            // values, e.g. round 2 logs 2000001, 2000002, ….
            for (int n = round * 1000000 + 1;; ++n) {
                // The change and its pending entry commit together in the group file, and then the
                // entry is appended to the history; a kill in between leaves it pending.
                HistoryStation::changeGroup(connection.at(station.folder()), group, name,
                                            "update test_set set str='" + std::to_string(n)
                                                + "' where name='counter'",
                                            DetailJson().number("counter", n).json(), true);
            }
        });
        // The start appends the entry of a change the kill left pending.
        const StartReport start = startStationHistory(station.folder(), "test");
        // The streamed message is built only on failure, when warnings has an element.
        EXPECT_TRUE(start.warnings.empty()) << start.warnings.front();
        const auto history = StationHistory::open(station.folder());
        const auto entries = history.entriesFrom(1);
        EXPECT_TRUE(checkChain(entries).empty()) << checkChain(entries).front().text();
        // The group file's content must match the history's last record for it.
        EXPECT_EQ(checkGroupFile(history, groupPath).status, GroupCheck::Status::Intact);
        // Every change of the round has its entry, once, in order, up to the last one committed.
        std::string counter;
        {
            auto group = storage::Database::open(groupPath.string());
            counter = storage::Query(group, "select str from test_set where name='counter'").field("str");
        }
        std::vector<std::string> logged;
        for (const auto& entry : entries) {
            // Only this round's counter values count; earlier rounds' values are at most its base.
            if (const auto value = detailValue(entry.detail, "counter");
                value && std::stoll(*value) > round * 1000000) {
                logged.push_back(*value);
            }
        }
        ASSERT_FALSE(logged.empty()) << "the child changed nothing";
        // The last logged value equals the committed counter, so no committed change lacks its
        // entry.
        EXPECT_EQ(logged.back(), counter);
        // With values logged once each, in order from base + 1, the last minus the base equals the
        // count: 3000042 − 3000000 = 42 entries.
        EXPECT_EQ(std::stoll(logged.back()) - round * 1000000, static_cast<long long>(logged.size()))
            << "an entry missing or twice";
    }
}

} // namespace
} // namespace vamo::history
