// Statements kept and run again, and the write-ahead log of a file written in small steps.
#include "storage/prepared_statement.h"
#include "storage/transaction.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <sys/wait.h>
#include <unistd.h>

namespace vamo::storage {
namespace {

using support::errorOf;
using support::rowsOf;
using support::TempFolder;
using Rows = std::vector<std::vector<std::string>>;

TEST(PreparedStatement, RunsAgainWithTypedValuesAndKeepsWorkingAfterARefusedRow) {
    TempFolder folder;
    auto database = Database::create(folder.file("kept.mdb"));
    database.execute("Create Table t(ID int IDENTITY(1,1) PRIMARY KEY,name Text(5),n int,x Single,"
                     "big long,data IMAGE)");
    PreparedStatement insert(database, "insert into t(name,n,x,big,data) values(?,?,?,?,?)");
    insert.bindText(1, "a'b")
        .bindInteger(2, 7)
        .bindDouble(3, 2.5)
        .bindInteger(4, std::numeric_limits<std::int64_t>::max())
        .bindBlob(5, std::string("\0\1", 2));
    insert.run();
    insert.bindText(1, "toolong").bindNull(5);
    EXPECT_NE(errorOf([&] { insert.run(); }).find("name"), std::string::npos) << "the text limit holds";
    insert.bindText(1, "c;--").bindNull(2).bindNull(4);
    insert.run();
    EXPECT_EQ(rowsOf(database, "select * from t", {"ID", "name", "n", "x", "big"}),
              (Rows{{"1", "a'b", "7", "2.5", "9223372036854775807"}, {"2", "c;--", "", "2.5", ""}}));

    PreparedStatement select(database, "select name from t where n=? order by ID");
    for (int round = 0; round < 2; ++round) {
        select.bindInteger(1, 7);
        ASSERT_TRUE(select.step());
        EXPECT_EQ(std::get<std::string>(select.column(0)), "a'b");
        EXPECT_FALSE(select.step());
    }
}

TEST(PreparedStatement, RefusesWhatItCannotKeep) {
    TempFolder folder;
    auto database = Database::create(folder.file("kept.mdb"));
    EXPECT_NE(errorOf([&] { PreparedStatement(database, "Create Table t(a int)"); }), "(no error)");
    EXPECT_NE(errorOf([&] {
                  PreparedStatement(
                      database, "insert into t(a) select a from [;database=" + folder.file("x.mdb") + "].t");
              }),
              "(no error)");
    EXPECT_NE(errorOf([&] { PreparedStatement(database, "select 1; select 2"); }), "(no error)");
}

// A process that commits a step and dies at once (no close, no destructors) leaves that step in the file;
// what it had not committed is gone.
TEST(WriteAheadLog, ACommittedStepSurvivesTheDeathOfTheWriter) {
    TempFolder folder;
    const std::string path = folder.file("journal.mdb");
    {
        auto database = Database::create(path);
        database.execute("Create Table temp(ID int IDENTITY(1,1) PRIMARY KEY,press Single default 0)");
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto database = Database::open(path);
        database.useWriteAheadLog();
        PreparedStatement insert(database, "insert into temp(press) values(?)");
        auto batch = std::make_unique<Transaction>(database);
        for (int i = 1; i <= 3; ++i) {
            insert.bindDouble(1, i);
            insert.run();
        }
        batch->commit();
        batch = std::make_unique<Transaction>(database);
        insert.bindDouble(1, 4);
        insert.run();
        _exit(0); // killed before the next commit
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(std::filesystem::exists(path + "-wal")) << "the steps went to the log";
    auto reopened = Database::open(path);
    EXPECT_EQ(rowsOf(reopened, "select press from temp order by ID", {"press"}), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << "opened again, it is one file";
}

TEST(WriteAheadLog, BackToOneFileKeepsEveryRow) {
    TempFolder folder;
    const std::string path = folder.file("journal.mdb");
    auto database = Database::create(path);
    database.execute("Create Table temp(ID int IDENTITY(1,1) PRIMARY KEY,press Single default 0)");
    database.useWriteAheadLog();
    database.execute("insert into temp(press) values(?)", {"5.5"});
    database.useRollbackJournal();
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(rowsOf(database, "select press from temp", {"press"}), (Rows{{"5.5"}}));
}

} // namespace
} // namespace vamo::storage
