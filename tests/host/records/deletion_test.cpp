// Deleting and restoring groups on real files: nothing is deleted for good, every move is in the history
// (who, why, what was deleted and where it went) before it happens, a move the program did not finish is
// completed, and only an Admin restores.
#include "history/detail_json.h"
#include "history/group_hash.h"
#include "history/station_check.h"
#include "history/station_history.h"
#include "history/station_start.h"
#include "host/records/deleted_groups.h"
#include "host/records/group_history.h"
#include "host/records/record_browser.h"
#include "tests/host/records/group_files.h"
#include "tests/support/temp_station.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vamo::records::testing {
namespace {

namespace fs = std::filesystem;

// A day of deletions: 2024-05-01, noon local time.
std::chrono::system_clock::time_point mayDay() {
    // Months count from 0, so 4 is May; tm_isdst -1 lets mktime choose the daylight rule, and noon
    // local time keeps the date at 2024-05-01 in the local zone, which is the day folder name the
    // tests expect.
    std::tm day{};
    day.tm_year = 2024 - 1900;
    day.tm_mon = 4;
    day.tm_mday = 1;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&day));
}

struct DeletionTest : ::testing::Test {
    vamo::testing::TempStation station;
    fs::path output = station / "output";
    // events is declared before deletion, which is built on it, so it is constructed first; the
    // user set in the constructor is the user that the deletion entries record.
    events::StationEvents events{station.folder()};
    GroupDeletion deletion{events};

    DeletionTest() { events.setUser("张三"); }

    void write(const std::string& name, const std::string& number,
               const Rows& specimens = {{"700.1", "31.1"}}) const {
        writeGroupFile(output / name, concreteGroup(number, "20240501"), specimens);
    }
    std::vector<history::Entry> entries() const {
        return history::StationHistory::open(station.folder()).entriesFrom(1);
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> seen;
        for (const auto& entry : entries()) {
            seen.push_back(entry.kind);
        }
        return seen;
    }
    std::string detail(const history::Entry& entry, const std::string& key) const {
        return history::detailValue(entry.detail, key).value_or("<none>");
    }
    // Ends a child process at `step` (between an entry and its move) as a power cut would; returns once
    // it has ended.
    template <typename Work>
    void killedBetweenEntryAndMove(Work work) {
        // Flushed before fork, so the parent's buffered output is not written a second time by the
        // child.
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // In the child, the hook that runs between the history entry and the move kills the
            // process with SIGKILL: no destructors, no cleanup, as if the power had gone.
            deletion.setBetweenEntryAndMove([] { ::kill(::getpid(), SIGKILL); });
            // Any exception is swallowed and _exit skips gtest's exit handling; a child that gets
            // to _exit was never killed, and the parent's check below fails.
            try {
                work();
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        // The parent waits for this one child and requires that it ended by SIGKILL, which shows
        // that the hook was reached.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed between";
    }
};

TEST_F(DeletionTest, ADeletedGroupMovesIntoTheDeletedFolderOfTheDayAfterItsEntry) {
    write("SNKY-1$28.mdb", "1");
    const std::string hash = history::groupContentHash(output / "SNKY-1$28.mdb");

    // A reason is required; the day folder's name comes from the time point given (2024-05-01),
    // not from the clock.
    const DeletedGroup deleted = deletion.remove("SNKY-1$28.mdb", "试件编号输错", mayDay());
    EXPECT_FALSE(fs::exists(output / "SNKY-1$28.mdb"));
    EXPECT_TRUE(fs::exists(output / "deleted/2024-05-01/SNKY-1$28.mdb"));
    // The moved file keeps the same content hash, which is also the one the entry records.
    EXPECT_EQ(history::groupContentHash(output / "deleted/2024-05-01/SNKY-1$28.mdb"), hash);

    const history::Entry entry = entries().back();
    EXPECT_EQ(entry.kind, "group-deleted");
    EXPECT_EQ(entry.subject, "SNKY-1$28.mdb");
    EXPECT_EQ(entry.user, "张三");
    EXPECT_EQ(entry.contentHash, hash) << "the hash of what was deleted";
    EXPECT_EQ(detail(entry, "reason"), "试件编号输错");
    EXPECT_EQ(detail(entry, "folder"), "deleted/2024-05-01");
    EXPECT_EQ(detail(entry, "file"), "deleted/2024-05-01/SNKY-1$28.mdb");
    EXPECT_EQ(detail(entry, "method"), "普通混凝土抗压");
    EXPECT_EQ(detail(entry, "group"), "1");
    // The returned DeletedGroup names the entry's sequence number and the place relative to the
    // output folder.
    EXPECT_EQ(deleted.entry, entry.seq);
    EXPECT_EQ(deleted.storedAs, "deleted/2024-05-01/SNKY-1$28.mdb");
    EXPECT_TRUE(history::verifyStation(station.folder()).intact())
        << history::verifyStation(station.folder()).summary();
}

TEST_F(DeletionTest, ANameTakenInTheDeletedFolderGetsASuffixAndNothingIsOverwritten) {
    std::vector<std::string> places;
    // Each pass writes a new group under the same name and deletes it again, so the name is taken
    // in the day folder from the second pass onward.
    for (const std::string number : {"1", "2", "3"}) {
        // The same file name three times, each a different group.
        write("SNKY-1$28.mdb", number);
        places.push_back(deletion.remove("SNKY-1$28.mdb", "重复", mayDay()).storedAs);
    }
    // The suffix " (2)", " (3)" goes before the extension; the 1-based number follows the order of
    // the deletions.
    EXPECT_EQ(places, (std::vector<std::string>{"deleted/2024-05-01/SNKY-1$28.mdb",
                                                "deleted/2024-05-01/SNKY-1$28 (2).mdb",
                                                "deleted/2024-05-01/SNKY-1$28 (3).mdb"}));
    // Each stored file still holds its own group number (1, 2, 3), so none was overwritten.
    for (std::size_t i = 0; i < places.size(); ++i) {
        auto database = storage::Database::open((output / places[i]).string());
        EXPECT_EQ(record_files::readTestSetValues(database).value("试件编号"), std::to_string(i + 1));
    }
    const auto listed = deletion.deletedGroups();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].groupNumber, "3") << "the latest deletion first";
    EXPECT_TRUE(history::verifyStation(station.folder()).intact())
        << "the check finds each where its entry put it: "
        << history::verifyStation(station.folder()).summary();
}

TEST_F(DeletionTest, ADeletionWithoutReasonOrFileIsRefusedAndMovesNothing) {
    write("SNKY-1$28.mdb", "1");
    // Listing and completing before anything was deleted must not create the history file.
    EXPECT_TRUE(deletion.deletedGroups().empty());
    EXPECT_TRUE(deletion.completeAnnouncedMoves().empty());
    EXPECT_FALSE(fs::exists(history::historyFile(station.folder()))) << "reading makes no history";
    const auto before = kinds();
    // An empty or whitespace-only reason is refused.
    for (const std::string reason : {"", "   ", "\t\n"}) {
        EXPECT_THROW(deletion.remove("SNKY-1$28.mdb", reason, mayDay()), GroupMoveRefused)
            << "'" << reason << "'";
    }
    // Refused as well: a file that is not there and a path that leaves the output folder.
    EXPECT_THROW(deletion.remove("SNKY-2$28.mdb", "没有这个文件", mayDay()), GroupMoveRefused);
    EXPECT_THROW(deletion.remove("../sys_set.ini", "不是记录文件", mayDay()), GroupMoveRefused);
    EXPECT_TRUE(fs::exists(output / "SNKY-1$28.mdb"));
    EXPECT_FALSE(fs::exists(output / "deleted"));
    EXPECT_EQ(kinds(), before) << "no entry";
}

TEST_F(DeletionTest, AHistoryThatCannotBeWrittenKeepsTheFileWhereItIs) {
    write("SNKY-1$28.mdb", "1");
    // A directory put at the history file's path, so the entry cannot be written; the file must
    // not move, since the entry comes before the move.
    fs::create_directories(history::historyFile(station.folder()) / "in-the-way");
    EXPECT_ANY_THROW(deletion.remove("SNKY-1$28.mdb", "原因", mayDay()));
    EXPECT_TRUE(fs::exists(output / "SNKY-1$28.mdb"));
    EXPECT_FALSE(fs::exists(output / "deleted/2024-05-01/SNKY-1$28.mdb"));
}

TEST_F(DeletionTest, AMoveThatFailsAfterItsEntryIsUndoneInTheHistory) {
    write("SNKY-1$28.mdb", "1");
    // The day's folder cannot be made: a file stands where it belongs.
    fs::create_directories(output / "deleted");
    // A plain file takes the day folder's name, so the folder cannot be made and the move fails
    // after the entry is written.
    std::ofstream(output / "deleted/2024-05-01") << "in the way";
    EXPECT_THROW(deletion.remove("SNKY-1$28.mdb", "原因", mayDay()), platform::FileError);
    EXPECT_TRUE(fs::exists(output / "SNKY-1$28.mdb"));
    const auto written = entries();
    ASSERT_GE(written.size(), 2u);
    // The deletion entry stays, and a group-restored entry from the planned place follows it, so
    // the history ends with the group in place and nothing is listed as deleted or left to
    // complete.
    EXPECT_EQ(written[written.size() - 2].kind, "group-deleted");
    EXPECT_EQ(written.back().kind, "group-restored");
    EXPECT_EQ(detail(written.back(), "from"), "deleted/2024-05-01/SNKY-1$28.mdb");
    EXPECT_TRUE(deletion.deletedGroups().empty());
    EXPECT_TRUE(deletion.completeAnnouncedMoves().empty()) << "nothing is left to complete";
    EXPECT_TRUE(fs::exists(output / "SNKY-1$28.mdb"));
}

TEST_F(DeletionTest, OnlyAnAdminRestoresAGroupAndOnlyIntoAFreeName) {
    write("SNKY-1$28.mdb", "1", {{"700.1", "31.1"}, {"690.2", "30.7"}});
    const std::string hash = history::groupContentHash(output / "SNKY-1$28.mdb");
    deletion.remove("SNKY-1$28.mdb", "误删测试", mayDay());
    auto listed = deletion.deletedGroups();
    ASSERT_EQ(listed.size(), 1u);
    const DeletedGroup group = listed[0];
    EXPECT_EQ(group.user, "张三");
    EXPECT_EQ(group.reason, "误删测试");
    EXPECT_EQ(group.method, "普通混凝土抗压");
    EXPECT_EQ(group.groupNumber, "1");
    EXPECT_EQ(group.fileName, "SNKY-1$28.mdb");
    EXPECT_FALSE(group.deletedAt.empty());

    const auto before = kinds();
    // Only the exact role "Admin" may restore: "admin" in lower case and an empty role are
    // refused, and mayRestoreDeletedGroups agrees for each.
    for (const std::string role : {"Tester", "admin", ""}) {
        EXPECT_THROW(deletion.restore(group, role), GroupMoveRefused) << role;
        EXPECT_FALSE(mayRestoreDeletedGroups(role)) << role;
    }
    EXPECT_EQ(kinds(), before) << "a refused restore writes nothing";
    EXPECT_FALSE(fs::exists(output / "SNKY-1$28.mdb"));

    // A new group of the same name holds the place: refused, with a message that says so.
    write("SNKY-1$28.mdb", "99");
    // A file of the same name is in the way: the restore is refused with a message containing 同名,
    // and no entry is written.
    try {
        deletion.restore(group, "Admin");
        ADD_FAILURE() << "restored over a file of the same name";
    } catch (const GroupMoveRefused& refused) {
        EXPECT_NE(std::string(refused.what()).find("同名"), std::string::npos) << refused.what();
    }
    EXPECT_EQ(kinds(), before);
    fs::remove(output / "SNKY-1$28.mdb");

    // The restore entry records the user of the events, now admin, not the role passed to restore.
    events.setUser("admin");
    deletion.restore(group, "Admin");
    EXPECT_TRUE(fs::exists(output / "SNKY-1$28.mdb"));
    EXPECT_FALSE(fs::exists(output / group.storedAs));
    EXPECT_EQ(history::groupContentHash(output / "SNKY-1$28.mdb"), hash);
    const history::Entry restored = entries().back();
    EXPECT_EQ(restored.kind, "group-restored");
    EXPECT_EQ(restored.user, "admin");
    EXPECT_EQ(restored.subject, "SNKY-1$28.mdb");
    EXPECT_EQ(restored.contentHash, hash);
    EXPECT_EQ(detail(restored, "from"), group.storedAs);
    EXPECT_TRUE(deletion.deletedGroups().empty());
    // The restored file checks intact against the history, content hash unchanged.
    EXPECT_EQ(history::checkGroupFile(station.folder(), "SNKY-1$28.mdb").status,
              history::GroupCheck::Status::Intact);
    EXPECT_TRUE(history::verifyStation(station.folder()).intact())
        << history::verifyStation(station.folder()).summary();
}

TEST_F(DeletionTest, AGroupChangedInTheDeletedFolderIsNotRestored) {
    write("SNKY-1$28.mdb", "1");
    deletion.remove("SNKY-1$28.mdb", "原因", mayDay());
    const DeletedGroup group = deletion.deletedGroups().at(0);
    // The stored copy is changed after its deletion, so its hash no longer matches the entry and
    // the restore is refused.
    changeTestSetValue(output / group.storedAs, "有效强度", "99.9");
    EXPECT_THROW(deletion.restore(group, "Admin"), GroupMoveRefused);
    EXPECT_FALSE(fs::exists(output / "SNKY-1$28.mdb"));
}

TEST_F(DeletionTest, ADeletionEndedBetweenItsEntryAndItsMoveIsCompleted) {
    write("SNKY-1$28.mdb", "1");
    write("SNKY-2$28.mdb", "2");
    // The history is started so that both groups are known to it before the deletion.
    history::startStationHistory(station.folder(), "test"); // both known to the history
    killedBetweenEntryAndMove([&] { deletion.remove("SNKY-1$28.mdb", "断电前删除", mayDay()); });
    // The entry is whole, the file did not move.
    ASSERT_EQ(entries().back().kind, "group-deleted");
    EXPECT_TRUE(fs::exists(output / "SNKY-1$28.mdb"));
    // checkChain finds no break: the entry was written whole before the kill.
    EXPECT_TRUE(history::checkChain(entries()).empty());

    // The move the entry announced is finished and reported as "from -> to"; the untouched group 2
    // stays, and a second call finds nothing left.
    EXPECT_EQ(deletion.completeAnnouncedMoves(),
              (std::vector<std::string>{"SNKY-1$28.mdb -> deleted/2024-05-01/SNKY-1$28.mdb"}));
    EXPECT_FALSE(fs::exists(output / "SNKY-1$28.mdb"));
    EXPECT_TRUE(fs::exists(output / "deleted/2024-05-01/SNKY-1$28.mdb"));
    EXPECT_TRUE(fs::exists(output / "SNKY-2$28.mdb")) << "the other group stays";
    EXPECT_TRUE(deletion.completeAnnouncedMoves().empty()) << "done once";
    EXPECT_EQ(deletion.deletedGroups().size(), 1u);
    EXPECT_TRUE(history::verifyStation(station.folder()).intact())
        << history::verifyStation(station.folder()).summary();
}

TEST_F(DeletionTest, ARestoreEndedBetweenItsEntryAndItsMoveIsCompleted) {
    write("SNKY-1$28.mdb", "1");
    deletion.remove("SNKY-1$28.mdb", "原因", mayDay());
    const DeletedGroup group = deletion.deletedGroups().at(0);
    // A restore killed after its entry leaves the file in the deleted folder; completion moves it
    // back to its name.
    killedBetweenEntryAndMove([&] { deletion.restore(group, "Admin"); });
    ASSERT_EQ(entries().back().kind, "group-restored");
    EXPECT_FALSE(fs::exists(output / "SNKY-1$28.mdb"));

    EXPECT_EQ(deletion.completeAnnouncedMoves(),
              (std::vector<std::string>{"deleted/2024-05-01/SNKY-1$28.mdb -> SNKY-1$28.mdb"}));
    EXPECT_TRUE(fs::exists(output / "SNKY-1$28.mdb"));
    EXPECT_TRUE(deletion.deletedGroups().empty());
}

TEST_F(DeletionTest, AnAnnouncedMoveIsCompletedOnlyForTheContentItsEntryNames) {
    write("SNKY-1$28.mdb", "1");
    killedBetweenEntryAndMove([&] { deletion.remove("SNKY-1$28.mdb", "原因", mayDay()); });
    // The file changed since: not the file the entry deleted, and it stays for the check to report.
    changeTestSetValue(output / "SNKY-1$28.mdb", "有效强度", "99.9");
    EXPECT_TRUE(deletion.completeAnnouncedMoves().empty());
    EXPECT_TRUE(fs::exists(output / "SNKY-1$28.mdb"));
}

TEST_F(DeletionTest, AnEntryNamingAPlaceOutsideTheDeletedFolderIsNotFollowed) {
    write("SNKY-1$28.mdb", "1");
    const std::string hash = history::groupContentHash(output / "SNKY-1$28.mdb");
    // Forged entries name places that leave the output folder, an absolute path, or a file
    // directly in deleted without a day folder; none is followed or listed, and the file stays
    // put.
    for (const std::string place : {"../SNKY-1$28.mdb", "deleted/../../x.mdb", "/tmp/x.mdb", "deleted/x.mdb",
                                    "deleted/2024-05-01/../../../x.mdb"}) {
        events.append(
            history::kind::groupDeleted,
            history::DetailJson().text("reason", "伪造").text("folder", "deleted").text("file", place),
            "SNKY-1$28.mdb", hash);
        EXPECT_TRUE(deletion.completeAnnouncedMoves().empty()) << place;
        EXPECT_TRUE(deletion.deletedGroups().empty()) << place;
        EXPECT_TRUE(fs::exists(output / "SNKY-1$28.mdb")) << place;
    }
}

// A plug-in deletes a complete group the operator gives up on into a folder of the day that its entry
// names (no file of its own): listed and restored as the browser's deletions are.
TEST_F(DeletionTest, AGroupAPluginDeletedIsListedAndRestoredToo) {
    write("SNKY-1$28.mdb", "7");
    const std::string hash = history::groupContentHash(output / "SNKY-1$28.mdb");
    // The folder carries a "-2" suffix and the entry names only the folder, so the stored place is
    // that folder joined with the entry's subject.
    fs::create_directories(output / "deleted/2024-05-01-2");
    fs::rename(output / "SNKY-1$28.mdb", output / "deleted/2024-05-01-2/SNKY-1$28.mdb");
    events.append(history::kind::groupDeleted,
                  history::DetailJson().text("reason", "组号已经存在").text("folder", "deleted/2024-05-01-2"),
                  "SNKY-1$28.mdb", hash);
    const auto listed = deletion.deletedGroups();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].storedAs, "deleted/2024-05-01-2/SNKY-1$28.mdb");
    EXPECT_EQ(listed[0].groupNumber, "7") << "read from the file";
    EXPECT_EQ(listed[0].reason, "组号已经存在");
    deletion.restore(listed[0], "Admin");
    EXPECT_TRUE(fs::exists(output / "SNKY-1$28.mdb"));
    EXPECT_TRUE(history::verifyStation(station.folder()).intact())
        << history::verifyStation(station.folder()).summary();
}

struct BrowserDeletionTest : DeletionTest {
    RecordBrowser browser{output};

    std::vector<std::string> listedFiles() const {
        std::vector<std::string> files;
        for (std::size_t row = 0; row < browser.list().size(); ++row) {
            files.push_back(browser.list().fileName(row));
        }
        return files;
    }
    // Quiet lets the query go on at every step and ignores its reports; the number range 0 to 99
    // lists every group these tests write.
    void listAll() {
        struct Quiet : QueryEvents {
            bool proceed(std::size_t) override { return true; }
            void listed(std::size_t) override {}
            void unreadable(const std::string&, const std::string&) override {}
        } quiet;
        browser.clear(concrete);
        browser.query(byNumber("0", "99"), quiet);
    }
};

TEST_F(BrowserDeletionTest, TheBrowsersDeletesMoveTheListedGroupsAndKeepThoseThatStay) {
    for (const std::string number : {"1", "2", "3", "4"}) {
        write("SNKY-" + number + "$28.mdb", number);
    }
    listAll();
    ASSERT_EQ(listedFiles().size(), 4u);
    // A blank reason is refused and no row goes.
    EXPECT_THROW(browser.deleteRow(0, deletion, " "), GroupMoveRefused);
    EXPECT_EQ(listedFiles().size(), 4u);

    const std::string first = listedFiles()[0];
    auto outcome = browser.deleteRow(0, deletion, "录入错误");
    EXPECT_EQ(outcome.deleted, 1u);
    // After the first row is deleted, row 0 (the next group) is the one to select.
    EXPECT_EQ(outcome.select, std::optional<std::size_t>(0));
    EXPECT_TRUE(outcome.errors.empty());
    EXPECT_FALSE(fs::exists(output / first));

    // One file is gone already (its row goes), one cannot be moved: a folder stands in its place.
    const auto files = listedFiles();
    // files[0] is already gone, so its row only drops out; files[1] becomes a directory, so its
    // move fails; only files[2] is deleted.
    fs::remove(output / files[0]);
    fs::remove(output / files[1]);
    fs::create_directories(output / files[1] / "inside");
    outcome = browser.deleteAll(deletion, "整批作废");
    EXPECT_EQ(outcome.deleted, 1u);
    ASSERT_EQ(outcome.errors.size(), 1u);
    // The error text begins with the name of the file that could not be moved.
    EXPECT_EQ(outcome.errors[0].rfind(files[1], 0), 0u) << outcome.errors[0];
    EXPECT_EQ(listedFiles(), (std::vector<std::string>{files[1]})) << "the group that stayed stays listed";
    EXPECT_EQ(browser.headers()[2], "试件品种") << "a group is listed still: the method's headers";

    // Every deletion is in the list of deleted groups with its reason.
    std::vector<std::string> reasons;
    for (const auto& group : deletion.deletedGroups()) {
        reasons.push_back(group.fileName + " " + group.reason);
    }
    // The deleted groups are listed latest first: the batch deletion, then the first single
    // deletion.
    EXPECT_EQ(reasons, (std::vector<std::string>{files[2] + " 整批作废", first + " 录入错误"}));
}

TEST_F(BrowserDeletionTest, TheViewOfAGroupShowsItsHistoryAndAChangeOutsideTheProgram) {
    write("SNKY-1$28.mdb", "1", {{"700.1", "31.1"}, {"690.2", "30.7"}});
    // The group as the station's start found it: adopted with every specimen's hash.
    history::startStationHistory(station.folder(), "test");
    events.append(history::kind::specimenKept, history::DetailJson()
                                                   .text("reason", "组号已经存在")
                                                   .text("file", "unassigned/x.mdb")
                                                   .text("method", "普通混凝土抗压")
                                                   .text("group", "1")
                                                   .text("peak", "50.000"));
    // A kept specimen of group 2 must not appear in group 1's view.
    events.append(
        history::kind::specimenKept,
        history::DetailJson().text("reason", "别的组").text("method", "普通混凝土抗压").text("group", "2"));
    listAll();

    GroupHistory shown = *browser.groupHistory(0);
    EXPECT_EQ(shown.warning, "");
    ASSERT_EQ(shown.lines.size(), 2u);
    EXPECT_EQ(shown.lines[0].what, "收录已有的组记录");
    // The adoption line shows the specimen count, while the specimen hashes in its detail are left
    // out.
    EXPECT_EQ(shown.lines[0].details, "试件数: 2") << "hashes are left out";
    EXPECT_EQ(shown.lines[1].what, "试件另存为未归档试件");
    EXPECT_EQ(shown.lines[1].details,
              "原因: 组号已经存在; 文件: unassigned/x.mdb; 试验方法: 普通混凝土抗压; 组号: 1; 峰值: 50.000");

    // A peak changed with another program: the view says so, naming the specimen.
    auto database = storage::Database::open((output / "SNKY-1$28.mdb").string());
    // The peak of the second specimen is changed with SQL, outside the program.
    database.execute("update result2 set str='720.0' where result_name='峰值'");
    shown = *browser.groupHistory(0);
    EXPECT_NE(shown.warning.find("记录文件在程序之外被改动"), std::string::npos) << shown.warning;
    EXPECT_NE(shown.warning.find("第2块试件"), std::string::npos) << shown.warning;
    EXPECT_EQ(shown.warning.find("第1块试件"), std::string::npos) << shown.warning;
    // No row selected, no history.
    EXPECT_EQ(browser.groupHistory(std::nullopt), std::nullopt);
}

TEST(GroupHistoryWordsTest, EveryKindHasItsWordsAndUnknownOnesStayAsTheyAre) {
    for (const auto kind : {history::kind::historyStarted,
                            history::kind::logOn,
                            history::kind::logOff,
                            history::kind::logOnRefused,
                            history::kind::methodChosen,
                            history::kind::groupCreated,
                            history::kind::specimenStored,
                            history::kind::specimenKept,
                            history::kind::keptSpecimenStored,
                            history::kind::keptSpecimenDiscarded,
                            history::kind::groupEvaluated,
                            history::kind::groupEvaluatedAgain,
                            history::kind::testedCountSet,
                            history::kind::groupDeleted,
                            history::kind::groupRestored,
                            history::kind::groupAdopted,
                            history::kind::headingsEdited,
                            history::kind::userAdded,
                            history::kind::userRemoved,
                            history::kind::userChanged,
                            history::kind::settingChanged}) {
        // Each known kind has words of its own whose first byte is 0x80 or above, that is, not
        // ASCII.
        const std::string words = kindWords(kind);
        EXPECT_NE(words, kind);
        EXPECT_GE(static_cast<unsigned char>(words[0]), 0x80u) << kind << ": " << words;
    }
    // An unknown kind, and detail text that is not JSON, come back unchanged.
    EXPECT_EQ(kindWords("something-new"), "something-new");
    // The escaped quote is unescaped, specimen_hash is dropped, and the other keys get their words
    // in their order.
    EXPECT_EQ(
        detailWords(
            R"({"reason":"a\"b","specimen_hash":"00ff","key":"基本参数/起始力值","old":"5","new":"6"})"),
        "原因: a\"b; 设置: 基本参数/起始力值; 原值: 5; 新值: 6");
    EXPECT_EQ(detailWords("not json"), "not json");
}

} // namespace
} // namespace vamo::records::testing
