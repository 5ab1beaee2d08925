// The labsync program against the real server when things go wrong: the server away in the middle of a
// pass or for a long time, the program killed inside a transaction, a second station with the same key,
// and settings that name no database or a wrong one.

#include "tests/lab/lab_test_station.h"
#include "tests/tools/tool_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

namespace vamo::lab::testing {
namespace {

using namespace std::chrono_literals;
using vamo::testing::LabServer;
using vamo::testing::TempStation;
using vamo::tools::test::ToolProcess;

// psql output ends in a newline; stripping it lets results compare equal to texts such as "0" or
// "1|3".
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// Reads the whole log; a missing file gives "", so the find checks below then fail.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets its own database, faults_N, on the server shared by the whole test program, so a
// test's rows and roles cannot reach another test.
class LabsyncFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = LabServer::shared(LAB_DB_SCRIPT);
        if (server_ == nullptr) {
            GTEST_SKIP() << LabServer::skipReason();
        }
        // The counter is static and shared by every test in the program, so each database name is
        // new even though the server is reused.
        database_ = "faults_" + std::to_string(++counter_);
        connection_ = freshLabDatabase(*server_, database_);
    }
    void TearDown() override {
        if (server_ != nullptr) {
            server_->start(); // a test that stopped it and failed leaves it running for the next
        }
    }

    // Runs as the superuser through psql; it throws while the server is stopped, which waitFor
    // depends on.
    std::string sql(const std::string& text) { return trimmed(server_->query(database_, text)); }

    std::unique_ptr<ToolProcess> labsync(const TempStation& station, std::vector<std::string> arguments,
                                         const std::string& log = "labsync.log") {
        // --station is put first so each run works on the given station, and its log goes into
        // that station's folder.
        arguments.insert(arguments.begin(), {"--station", station.folder().string()});
        return std::make_unique<ToolProcess>(LABSYNC_PATH, arguments, station / log);
    }
    int runOnce(const TempStation& station, std::vector<std::string> arguments = {}) {
        // A one-pass run writes to once.log, so it never overwrites the log of a long-running
        // labsync on the same station; -1 means it did not exit within 60 s.
        arguments.push_back("--once");
        auto process = labsync(station, arguments, "once.log");
        return process->waitForExit(60s).value_or(-1);
    }

    // Waits until `sql` gives `expected`; false after the timeout.
    bool waitFor(const std::string& query, const std::string& expected, std::chrono::seconds timeout = 30s) {
        // Polls every 100 ms until the deadline. Query errors are swallowed because psql fails
        // while the server is down or restarting, and a restart is part of what these tests wait
        // through.
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            try {
                if (sql(query) == expected) {
                    return true;
                }
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Every group of the station is there once, with all its specimens and curves of 60 points.
    void expectEveryGroupOnceAndWhole(int groups, int specimens) {
        // Equal total and distinct counts of file_name mean no group was written twice.
        EXPECT_EQ(sql("select count(*), count(distinct file_name) from groups"),
                  std::to_string(groups) + "|" + std::to_string(groups));
        // Counts the groups whose tested_count differs from their number of curves with exactly 60
        // points; 0 means every group has all its curves, each complete.
        EXPECT_EQ(sql("select count(*) from groups where tested_count <> (select count(*) from curves c "
                      "where c.group_id = groups.id and cardinality(c.press) = 60)"),
                  "0");
        EXPECT_EQ(sql("select count(*) from specimens"), std::to_string(groups * specimens));
    }

    // Holds an exclusive lock on the curves table: a mirror writing a group waits inside its transaction.
    std::unique_ptr<PgConnection> lockCurves() {
        // The lock is taken on a connection of its own, inside an open transaction, and is held
        // until that transaction ends.
        auto holder = std::make_unique<PgConnection>(connection_);
        holder->exec("begin");
        holder->exec("lock table curves in access exclusive mode");
        return holder;
    }
    bool mirrorWaitsOnTheLock() {
        // True once exactly one labsync session is blocked on a lock, which places the mirror
        // inside a group's transaction.
        return waitFor("select count(*) from pg_stat_activity where application_name = 'labsync' "
                       "and wait_event_type = 'Lock'",
                       "1");
    }

    static inline int counter_ = 0;
    LabServer* server_ = nullptr;
    std::string database_;
    std::string connection_;
};

TEST_F(LabsyncFaultTest, KilledInsideATransactionLeavesNothingHalfWrittenAndTheNextPassCompletesIt) {
    TempStation station;
    for (int i = 0; i < 4; ++i) {
        writeConcreteGroup(station, "K" + std::to_string(i), 3);
    }
    {
        // The order matters: the lock goes first so the mirror blocks inside its transaction, the
        // kill happens while it is blocked, and the lock is released only after the process has
        // gone.
        auto holder = lockCurves();
        auto process = labsync(station, {"--db", connection_});
        ASSERT_TRUE(mirrorWaitsOnTheLock());
        process->sendSignal(SIGKILL);
        process->waitForExit(10s);
        holder->exec("commit");
    }
    // The server ends the killed program's transaction when it finds the connection gone.
    ASSERT_TRUE(waitFor("select count(*) from pg_stat_activity where application_name = 'labsync'", "0"));
    // Nothing from the killed transaction may remain, not even the group row written before the
    // blocked curve insert.
    EXPECT_EQ(sql("select count(*) from groups"), "0");
    EXPECT_EQ(sql("select count(*) from specimens"), "0");

    // A following single pass must then write all 4 groups, each with 3 specimens and whole
    // curves.
    ASSERT_EQ(runOnce(station, {"--db", connection_}), 0) << fileText(station / "once.log");
    expectEveryGroupOnceAndWhole(4, 3);
}

TEST_F(LabsyncFaultTest, TheServerStoppingInTheMiddleOfAPassLosesAndDoublesNothing) {
    TempStation station;
    for (int i = 0; i < 10; ++i) {
        writeConcreteGroup(station, "S" + std::to_string(i), 3);
    }
    auto process = labsync(station, {"--db", connection_, "--interval", "200"});
    // The first 10 groups must be mirrored before 20 more arrive, so the stop below falls in a
    // later pass.
    ASSERT_TRUE(waitFor("select count(*) from groups", "10"));
    for (int i = 10; i < 30; ++i) {
        writeConcreteGroup(station, "S" + std::to_string(i), 3);
    }
    auto holder = lockCurves();
    ASSERT_TRUE(mirrorWaitsOnTheLock());
    // The server goes away while the mirror is inside the pass (and inside a group's transaction); the
    // outage is a few seconds here, the mirror's behaviour does not depend on its length.
    server_->stop();
    // The lock holder is released while the server is down, so after the restart nothing blocks
    // the mirror's retry.
    holder.reset();
    std::this_thread::sleep_for(3s);
    server_->start();
    ASSERT_TRUE(waitFor("select count(*) from groups", "30")) << fileText(station / "labsync.log");
    expectEveryGroupOnceAndWhole(30, 3);
    // The log must show the mirror retried after losing the server rather than giving up.
    EXPECT_NE(fileText(station / "labsync.log").find("trying again"), std::string::npos);
}

TEST_F(LabsyncFaultTest, AStationThatWasCutOffCatchesUpByItselfAndSaysSoOnce) {
    TempStation station;
    // The database comes from the station's settings file here, not from --db.
    station.write("sys_set.ini", "[lab]\ndatabase=" + connection_ + "\n");
    writeConcreteGroup(station, "D0", 3);
    // The server is down before the program starts, so its first pass already fails.
    server_->stop();
    auto process = labsync(station, {"--interval", "100"});
    // The day without the lab database: groups keep coming, passes keep failing.
    for (int i = 1; i < 6; ++i) {
        std::this_thread::sleep_for(300ms);
        writeConcreteGroup(station, "D" + std::to_string(i), 3);
    }
    server_->start();
    ASSERT_TRUE(waitFor("select count(*) from groups", "6")) << fileText(station / "labsync.log");
    expectEveryGroupOnceAndWhole(6, 3);
    // A SIGTERM must end the long-running mirror with status 0.
    process->sendSignal(SIGTERM);
    EXPECT_EQ(process->waitForExit(10s), 0);
    const std::string log = fileText(station / "labsync.log");
    // One message for the whole outage, not one per pass.
    EXPECT_EQ(log.find("cannot connect"), log.rfind("cannot connect")) << log;
}

TEST_F(LabsyncFaultTest, TwoStationsWithOneKeyAreRefusedAndNothingIsOverwritten) {
    TempStation first;
    writeConcreteGroup(first, "2024031500001", 3);
    ASSERT_EQ(runOnce(first, {"--db", connection_}), 0) << fileText(first / "once.log");

    TempStation copy;
    // The copied key file makes the second station claim the first one's identity; its run must
    // exit with 3 and name the key file.
    std::filesystem::copy_file(first / "lab-station-key", copy / "lab-station-key");
    writeConcreteGroup(copy, "2024031500001", 1);
    EXPECT_EQ(runOnce(copy, {"--db", connection_}), 3);
    EXPECT_NE(fileText(copy / "once.log").find("lab-station-key"), std::string::npos)
        << fileText(copy / "once.log");

    // The same station mirrored by two programs at once: the second is refused.
    auto running = labsync(first, {"--db", connection_});
    ASSERT_TRUE(waitFor("select count(*) from pg_stat_activity where application_name = 'labsync'", "1"));
    std::this_thread::sleep_for(300ms);
    // While one labsync is connected for this station, a second run for it exits with 3 and names
    // the other program.
    EXPECT_EQ(runOnce(first, {"--db", connection_}), 3);
    EXPECT_NE(fileText(first / "once.log").find("another labsync"), std::string::npos)
        << fileText(first / "once.log");

    // After both refusals there is one group with 3 tested specimens: the copy's 1-specimen group
    // with the same number overwrote nothing.
    EXPECT_EQ(sql("select count(*), max(tested_count) from groups"), "1|3");
    EXPECT_EQ(sql("select count(*) from stations"), "1");
}

TEST_F(LabsyncFaultTest, AMissingOrWrongDatabaseSettingGivesAClearMessage) {
    struct Case {
        const char* settings;
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    // Each case pairs a settings text and arguments with the exit status and a part of the
    // message: a missing setting gives 2, an unreachable socket gives 1 and names it, --db takes
    // the place of the settings file, and an unreadable connection string gives 2.
    const Case cases[] = {
        {"", {}, 2, "set key database in section [lab]"},
        {"[lab]\ndatabase=host=/nonexistent/socket dbname=lab\n",
         {},
         1,
         "cannot connect to lab database lab on /nonexistent/socket"},
        {"", {"--db", "dbname=lab host=/nonexistent/other"}, 1, "on /nonexistent/other"},
        {"", {"--db", "not a connection string"}, 2, "connection setting is not understood"},
    };
    for (const auto& c : cases) {
        TempStation station;
        station.write("sys_set.ini", c.settings);
        EXPECT_EQ(runOnce(station, c.arguments), c.status) << c.settings;
        EXPECT_NE(fileText(station / "once.log").find(c.message), std::string::npos)
            << fileText(station / "once.log");
    }
    // A database without the lab tables names the command that makes them.
    TempStation station;
    // An empty database exists but has no lab tables; the run fails with 1 and points to --init.
    EXPECT_EQ(runOnce(station, {"--db", server_->freshDatabase("empty_" + database_)}), 1);
    EXPECT_NE(fileText(station / "once.log").find("labsync --init"), std::string::npos);
}

TEST_F(LabsyncFaultTest, TheAdministratorAddsAStationThatThenMirrorsOverTlsWithItsPasswordInAPassfile) {
    TempStation admin;
    auto added = labsync(admin, {"--db", connection_, "--add-station", "press_" + database_}, "add.log");
    ASSERT_EQ(added->waitForExit(60s), 0);
    const std::string printed = added->readRest();
    // The password line for the station's passfile, shown this once.
    const std::string prefix = "*:*:" + database_ + ":press_" + database_ + ":";
    const auto line = printed.find(prefix);
    ASSERT_NE(line, std::string::npos);
    // The password is the 32 characters after the prefix on the printed passfile line.
    const std::string password = printed.substr(line + prefix.size(), 32);
    rememberIssuedPassword(password);
    EXPECT_NE(printed.find("--save-db --db \"host=LABSERVER"), std::string::npos);

    TempStation station;
    writeConcreteGroup(station, "T1", 3);
    // The passfile gets only that line, and is made readable by its owner alone.
    station.write("lab.pgpass", printed.substr(line, prefix.size() + 32) + "\n");
    std::filesystem::permissions(station / "lab.pgpass",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string setting = server_->tlsConnection(database_) + " user=press_" + database_ + " passfile='"
                                + (station / "lab.pgpass").string() + "'";
    // The password on the command line or in the settings file: refused, nothing saved or sent.
    for (const std::string& refused : {setting + " password=" + password,
                                       "postgresql://press_" + database_ + ":" + password + "@127.0.0.1:"
                                           + server_->port() + "/" + database_ + "?sslmode=verify-full"}) {
        // Either way of giving the password in the setting is refused with 2; the log must not
        // repeat it and no settings file is written.
        EXPECT_EQ(runOnce(station, {"--db", refused, "--save-db"}), 2);
        const std::string log = fileText(station / "once.log");
        EXPECT_NE(log.find("names a password"), std::string::npos)
            << "(log withheld: it may hold the password)";
        EXPECT_EQ(log.find(password), std::string::npos) << "the message repeats the password";
        EXPECT_FALSE(std::filesystem::exists(station / "sys_set.ini"));
    }
    // The same setting with the passfile instead works over TLS and is saved to the settings file.
    auto mirrored = labsync(station, {"--db", setting, "--save-db", "--once"}, "once.log");
    ASSERT_EQ(mirrored->waitForExit(60s), 0) << fileText(station / "once.log");
    EXPECT_EQ(
        sql("select s.name, count(*) from groups g join stations s on s.id = g.station_id group by s.name"),
        "press_" + database_ + "|1");
    // The settings hold the setting without a password; the output names the database and host only.
    EXPECT_NE(fileText(station / "sys_set.ini").find("passfile="), std::string::npos);
    const std::string output = mirrored->readRest() + fileText(station / "once.log");
    EXPECT_EQ(output.find(password), std::string::npos);
    EXPECT_EQ(output.find("passfile"), std::string::npos) << output;
    EXPECT_NE(output.find("lab database " + database_ + " on 127.0.0.1:" + server_->port()),
              std::string::npos)
        << output;

    // A passfile that others may read is refused.
    std::filesystem::permissions(station / "lab.pgpass", std::filesystem::perms::group_read,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(runOnce(station), 2);
    EXPECT_NE(fileText(station / "once.log").find("chmod 600"), std::string::npos);
}

TEST_F(LabsyncFaultTest, TheAdministratorsCommandsNeedTheDatabaseAndAStationsRoleMayNotRunThem) {
    TempStation admin;
    // An administrator command without --db exits with 2 before any connection is tried.
    EXPECT_EQ(runOnce(admin, {"--init"}), 2);
    EXPECT_NE(fileText(admin / "once.log").find("need --db"), std::string::npos);
    auto added = labsync(admin, {"--db", connection_, "--add-station", "role_" + database_}, "add.log");
    ASSERT_EQ(added->waitForExit(60s), 0);
    const std::string printed = added->readRest();
    const std::string prefix = "*:*:" + database_ + ":role_" + database_ + ":";
    const auto line = printed.find(prefix);
    ASSERT_NE(line, std::string::npos);
    rememberIssuedPassword(printed.substr(line + prefix.size(), 32));
    admin.write("role.pgpass", printed.substr(line, prefix.size() + 32) + "\n");
    std::filesystem::permissions(admin / "role.pgpass",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string asStation = server_->tlsConnection(database_) + " user=role_" + database_
                                  + " passfile='" + (admin / "role.pgpass").string() + "'";
    // A station's own role may neither --init nor --add-reader: both exit with 1, and no reader
    // role is created.
    auto init = labsync(admin, {"--db", asStation, "--init"}, "init.log");
    EXPECT_EQ(init->waitForExit(60s), 1);
    EXPECT_NE(fileText(admin / "init.log").find("runs as the lab's administrator"), std::string::npos)
        << fileText(admin / "init.log");
    auto again = labsync(admin, {"--db", asStation, "--add-reader", "other_" + database_}, "again.log");
    EXPECT_EQ(again->waitForExit(60s), 1);
    EXPECT_EQ(sql("select count(*) from pg_roles where rolname = 'other_" + database_ + "'"), "0");
}

} // namespace
} // namespace vamo::lab::testing
