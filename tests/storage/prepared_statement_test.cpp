// Statements kept and run again, and the write-ahead log of a file written in small steps.
#include "storage/prepared_statement.h"
#include "storage/transaction.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

namespace vamo::storage {
namespace {

using support::errorOf;
using support::rowsOf;
using support::TempFolder;
using Rows = std::vector<std::vector<std::string>>;

// Bindings stay in place between runs. The second stored row keeps x = 2.5 from the first binding
// because position 3 is not bound again, while name, n, big and data are replaced. A refused run
// leaves the statement usable.
TEST(PreparedStatement, RunsAgainWithTypedValuesAndKeepsWorkingAfterARefusedRow) {
    TempFolder folder;
    auto database = Database::create(folder.file("kept.mdb"));
    database.execute("Create Table t(ID int IDENTITY(1,1) PRIMARY KEY,name Text(5),n int,x Single,"
                     "big long,data IMAGE)");
    PreparedStatement insert(database, "insert into t(name,n,x,big,data) values(?,?,?,?,?)");
    // Each bind returns the statement itself, so binds chain; placeholders are numbered from 1.
    insert.bindText(1, "a'b")
        .bindInteger(2, 7)
        .bindDouble(3, 2.5)
        .bindInteger(4, std::numeric_limits<std::int64_t>::max())
        .bindBlob(5, std::string("\0\1", 2));
    insert.run();
    // "toolong" has 7 characters, over the Text(5) limit of name, so this run is refused and the
    // error names the column.
    insert.bindText(1, "toolong").bindNull(5);
    EXPECT_NE(errorOf([&] { insert.run(); }).find("name"), std::string::npos) << "the text limit holds";
    // "c;--" fits in 5 characters and is stored as plain text: a bound value never ends the
    // statement or starts a comment.
    insert.bindText(1, "c;--").bindNull(2).bindNull(4);
    insert.run();
    EXPECT_EQ(rowsOf(database, "select * from t", {"ID", "name", "n", "x", "big"}),
              (Rows{{"1", "a'b", "7", "2.5", "9223372036854775807"}, {"2", "c;--", "", "2.5", ""}}));

    // After the last row, step returns false; binding again starts a new run. The loop does this
    // twice to show the statement can be reused.
    PreparedStatement select(database, "select name from t where n=? order by ID");
    for (int round = 0; round < 2; ++round) {
        select.bindInteger(1, 7);
        ASSERT_TRUE(select.step());
        EXPECT_EQ(std::get<std::string>(select.column(0)), "a'b");
        EXPECT_FALSE(select.step());
    }
}

// Each statement must raise an error when prepared, so errorOf must report something other than
// "(no error)". The three are a table creation, a copy from another file, and two statements in
// one text.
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

// Binds a value by its kind, as a caller with typed values would; bytes as a blob.
void bindCell(PreparedStatement& statement, int index, const Cell& value, bool bytes) {
    // Binds by the alternative the Cell holds. Text goes as a blob when bytes is true, and
    // anything else, such as std::monostate, binds null.
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        statement.bindInteger(index, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        statement.bindDouble(index, *real);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        bytes ? statement.bindBlob(index, *text) : statement.bindText(index, *text);
    } else {
        statement.bindNull(index);
    }
}

// The value as the tests name it in a failure.
std::string shown(const Cell& value) {
    // Prefixes the kind, so a failure tells integer 7 from text "7" and real 7, which compare
    // unequal but could print alike.
    if (std::holds_alternative<std::monostate>(value)) {
        return "null";
    }
    const char* kind = std::holds_alternative<std::int64_t>(value) ? "integer "
                       : std::holds_alternative<double>(value)     ? "real "
                                                                   : "text ";
    return kind + cellText(value, false);
}

// One value to round-trip: label names it in failures, and column is n, x, s or b of table t.
struct TypedValue {
    const char* label;
    const char* column; // the column of table t that takes it
    Cell value;
};

// Every kind of value comes back as the same kind and the same value: integers of the whole 64-bit range,
// doubles bit for bit, texts byte for byte whatever they hold, null as null.
TEST(PreparedStatement, TypedValuesComeBackAsTheyWereBound) {
    TempFolder folder;
    auto database = Database::create(folder.file("typed.mdb"));
    database.execute("Create Table t(ID int IDENTITY(1,1) PRIMARY KEY,n long,x double,s memo,b IMAGE)");
    // The values cover the ends of the integer range, zero and minus one, and doubles that need
    // every bit (5.860000133514404 is 5.86 as stored in a Single). Texts are full of quote,
    // placeholder, comment and statement-end characters. An empty text must not turn null, a text
    // of digits must stay text, and bytes include a zero.
    const std::vector<TypedValue> values{
        {"smallest integer", "n", std::numeric_limits<std::int64_t>::min()},
        {"largest integer", "n", std::numeric_limits<std::int64_t>::max()},
        {"zero", "n", std::int64_t{0}},
        {"minus one", "n", std::int64_t{-1}},
        {"a tenth", "x", 0.1},
        {"a single's worth", "x", 5.860000133514404},
        {"largest double", "x", std::numeric_limits<double>::max()},
        {"smallest subnormal", "x", std::numeric_limits<double>::denorm_min()},
        {"negative", "x", -1491.123},
        {"quotes", "s", std::string("it's \"quoted\" ''twice''")},
        {"placeholder mark", "s", std::string("? ?1 :a @b $c")},
        {"statement end and comment", "s", std::string("1; drop table t; -- /* not a comment */")},
        {"an injection", "s", std::string("'); delete from t; --")},
        {"Chinese", "s", std::string("普通混凝土抗压 组号「A001」")},
        {"empty text", "s", std::string()},
        {"text of digits", "s", std::string("007")},
        {"bytes with a zero", "b", std::string("\xFF\xD8\x00\x01", 4)},
        {"null integer", "n", std::monostate{}},
        {"null text", "s", std::monostate{}},
    };
    for (const auto& [label, column, value] : values) {
        SCOPED_TRACE(label);
        // Each value is inserted in its own row, in order, so with IDENTITY(1,1) values[i] lands
        // in row ID i + 1.
        PreparedStatement insert(database, std::string("insert into t(") + column + ") values(?)");
        // Only column b takes its string as a blob.
        bindCell(insert, 1, value, std::string_view(column) == "b");
        insert.run();
    }
    PreparedStatement read(database, "select n,x,s,b from t where ID=?");
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& [label, column, value] = values[i];
        SCOPED_TRACE(label);
        read.bindInteger(1, static_cast<std::int64_t>(i + 1));
        ASSERT_TRUE(read.step());
        // Maps the column name to its position in the select list n,x,s,b; positions count from 0.
        const int index = std::string_view(column) == "n"   ? 0
                          : std::string_view(column) == "x" ? 1
                          : std::string_view(column) == "s" ? 2
                                                            : 3;
        const Cell stored = read.column(index);
        // The shown forms are compared first, so a mismatch reports kind and value; then the Cells
        // themselves are compared for exact equality.
        EXPECT_EQ(shown(stored), shown(value));
        EXPECT_EQ(stored, value);
        EXPECT_FALSE(read.step());
    }
    // Had a text such as "1; drop table t" run as code, t would be gone or other tables would be
    // present.
    EXPECT_EQ(database.tableNames(), std::vector<std::string>{"t"}) << "no text ended the statement";

    // A view of nothing has no bytes at all; it is still an empty text or an empty blob, not null.
    PreparedStatement empty(database, "insert into t(s,b) values(?,?)");
    // string_view() has no data pointer at all. The bound values must still be an empty text and
    // an empty blob, which the query below finds by s = '' and b = x''.
    empty.bindText(1, std::string_view()).bindBlob(2, std::string_view()).run();
    EXPECT_EQ(rowsOf(database, "select count(*) as empty from t where s='' and b=x''", {"empty"}),
              (Rows{{"1"}}));
    // Row 1 holds the smallest integer; a read through rowsOf must give its full digits.
    EXPECT_EQ(rowsOf(database, "select n from t where ID=1", {"n"}), (Rows{{"-9223372036854775808"}}));
}

// A number that is not finite has no stored form every reader takes back: SQLite would write NaN as null
// and keep an infinity that no number parser of the station reads. Refused, and the placeholder is left
// null, so that a caller that runs despite the error never writes the value of the row before.
TEST(PreparedStatement, RefusesNumbersThatAreNotFinite) {
    // The bad double is refused at bind time with an error naming the kind, the placeholder number
    // and the statement. The placeholder is then null, so each run stores press 12.5 and x null,
    // never the 3.0 bound just before.
    TempFolder folder;
    auto database = Database::create(folder.file("finite.mdb"));
    database.execute("Create Table temp(ID int IDENTITY(1,1) PRIMARY KEY,press Single,x double)");
    PreparedStatement insert(database, "insert into temp(press,x) values(?,?)");
    const std::vector<std::pair<double, const char*>> refused{
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "infinity"},
        {-std::numeric_limits<double>::infinity(), "infinity"},
    };
    for (const auto& [value, named] : refused) {
        SCOPED_TRACE(named);
        insert.bindDouble(1, 12.5).bindDouble(2, 3.0);
        const std::string error = errorOf([&] { insert.bindDouble(2, value); });
        EXPECT_NE(error.find(named), std::string::npos) << error;
        EXPECT_NE(error.find("placeholder 2"), std::string::npos) << error;
        EXPECT_NE(error.find("insert into temp(press,x)"), std::string::npos) << error;
        // The run after the failed bind still succeeds and writes one row per refused value, four
        // in all.
        insert.run();
    }
    EXPECT_EQ(rowsOf(database, "select press,x from temp", {"press", "x"}),
              (Rows(refused.size(), std::vector<std::string>{"12.5", ""})))
        << "the refused placeholder is null, never the 3 bound before";
    insert.bindDouble(1, 7.25).bindDouble(2, -2.5);
    insert.run();
    // The four runs above took IDs 1 to 4, so the first row bound with finite values is ID 5.
    EXPECT_EQ(rowsOf(database, "select press,x from temp where ID=5", {"press", "x"}),
              (Rows{{"7.25", "-2.5"}}));
}

// Bound the wrong way, a statement says so instead of running with a value missing.
TEST(PreparedStatement, APlaceholderOrColumnItDoesNotHaveIsAnError) {
    // Placeholders count from 1 to 2 here, so every bind kind refuses 0, 3 and -1. Columns count
    // from 0, and reading one is refused before the first step and after the last.
    TempFolder folder;
    auto database = Database::create(folder.file("wrong.mdb"));
    database.execute("Create Table t(a int,b string)");
    PreparedStatement insert(database, "insert into t(a,b) values(?,?)");
    for (const int index : {0, 3, -1}) {
        SCOPED_TRACE(index);
        const std::string error = errorOf([&] { insert.bindInteger(index, 1); });
        EXPECT_NE(error.find("no placeholder ?" + std::to_string(index) + ": the statement has 2"),
                  std::string::npos)
            << error;
        EXPECT_NE(errorOf([&] { insert.bindText(index, "x"); }), "(no error)");
        EXPECT_NE(errorOf([&] { insert.bindDouble(index, 1.5); }), "(no error)");
        EXPECT_NE(errorOf([&] { insert.bindBlob(index, "x"); }), "(no error)");
        EXPECT_NE(errorOf([&] { insert.bindNull(index); }), "(no error)");
    }
    // No refused bind ran the insert, so the table is still empty.
    EXPECT_EQ(rowsOf(database, "select * from t", {"a"}), Rows{}) << "nothing ran";

    insert.bindInteger(1, 7).bindText(2, "x").run();
    PreparedStatement select(database, "select a,b from t");
    EXPECT_NE(errorOf([&] { (void)select.column(0); }).find("no current row"), std::string::npos);
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.column(1), Cell(std::string("x")));
    EXPECT_NE(errorOf([&] { (void)select.column(2); }).find("no column 2: the row has 2"), std::string::npos);
    EXPECT_NE(errorOf([&] { (void)select.column(-1); }), "(no error)");
    EXPECT_FALSE(select.step());
    EXPECT_NE(errorOf([&] { (void)select.column(0); }).find("no current row"), std::string::npos);

    // The moved-from object refuses use with a message naming the move, while the new object runs
    // the insert.
    PreparedStatement moved(std::move(insert));
    EXPECT_NE(errorOf([&] { insert.bindInteger(1, 1); }).find("moved away"), std::string::npos);
    moved.bindInteger(1, 8).run();
    EXPECT_EQ(rowsOf(database, "select a from t", {"a"}), (Rows{{"7"}, {"8"}}));
}

// A query read only up to its first row can be bound anew and read again at once.
TEST(PreparedStatement, BindingAnewEndsTheReadingOfTheRowsBefore) {
    TempFolder folder;
    auto database = Database::create(folder.file("reread.mdb"));
    database.execute("Create Table test_set(name string,str string)");
    PreparedStatement insert(database, "insert into test_set(name,str) values(?,?)");
    for (const char* name : {"试件编号", "试件编号", "已试验块数"}) {
        insert.bindText(1, name).bindText(2, name).run();
    }
    PreparedStatement select(database, "Select str from test_set where name=?");
    select.bindText(1, "试件编号");
    ASSERT_TRUE(select.step()) << "one of two rows read";
    select.bindText(1, "已试验块数");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.column(0), Cell(std::string("已试验块数")));
    EXPECT_FALSE(select.step());
    // After step has returned false, the next step runs the statement again from its first row.
    ASSERT_TRUE(select.step()) << "after its end it runs again with the same binding";
    select.reset();
    ASSERT_TRUE(select.step()) << "and after a reset";
}

// One preparation serves any number of runs: every row of a 50 000-point curve is written and read back.
TEST(PreparedStatement, OnePreparationServesFiftyThousandRuns) {
    TempFolder folder;
    auto database = Database::create(folder.file("curve.mdb"));
    database.execute(support::curveTableStatement("temp"));
    constexpr std::int64_t points = 50'000;
    {
        // The transaction wraps all runs and is committed explicitly before it leaves scope.
        Transaction writing(database);
        PreparedStatement insert(database, "insert into temp(press,run_time,speed) values(?,?,?)");
        for (std::int64_t i = 0; i < points; ++i) {
            insert.bindDouble(1, static_cast<double>(i) * 0.5).bindInteger(2, i * 200).bindText(3, "0.5");
            insert.run();
        }
        writing.commit();
    }
    PreparedStatement totals(database, "select count(*),sum(run_time),max(press),min(ID),max(ID) from temp");
    ASSERT_TRUE(totals.step());
    EXPECT_EQ(totals.column(0), Cell(points));
    EXPECT_EQ(totals.column(1), Cell(std::int64_t{200 * points * (points - 1) / 2}));
    EXPECT_EQ(totals.column(2), Cell((points - 1) * 0.5));
    EXPECT_EQ(totals.column(3), Cell(std::int64_t{1}));
    EXPECT_EQ(totals.column(4), Cell(points));
    PreparedStatement point(database, "select press,run_time,speed from temp where ID=?");
    // Spot checks the first, middle and last rows: row ID k holds press (k − 1) × 0.5 and run_time
    // (k − 1) × 200, so ID 25000 holds 12499.5 and 4 999 800.
    for (const std::int64_t id : {std::int64_t{1}, std::int64_t{25'000}, points}) {
        point.bindInteger(1, id);
        ASSERT_TRUE(point.step());
        EXPECT_EQ(point.column(0), Cell(static_cast<double>(id - 1) * 0.5));
        EXPECT_EQ(point.column(1), Cell((id - 1) * 200));
        EXPECT_EQ(point.column(2), Cell(0.5)) << "a text of a number in a Single column is a number";
        EXPECT_FALSE(point.step());
    }
}

// A process that commits a step and dies at once (no close, no destructors) leaves that step in the file;
// what it had not committed is gone.
TEST(WriteAheadLog, ACommittedStepSurvivesTheDeathOfTheWriter) {
    TempFolder folder;
    const std::string path = folder.file("journal.mdb");
    {
        // The creating connection is closed in this block before fork, so only the child holds the
        // file open while writing.
        auto database = Database::create(path);
        database.execute("Create Table temp(ID int IDENTITY(1,1) PRIMARY KEY,press Single default 0)");
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto database = Database::open(path);
        database.useWriteAheadLog();
        PreparedStatement insert(database, "insert into temp(press) values(?)");
        // Kept in a unique_ptr, so assigning a new Transaction after the commit destroys the
        // committed one and begins the next.
        auto batch = std::make_unique<Transaction>(database);
        for (int i = 1; i <= 3; ++i) {
            insert.bindDouble(1, i);
            insert.run();
        }
        batch->commit();
        batch = std::make_unique<Transaction>(database);
        insert.bindDouble(1, 4);
        insert.run();
        // _exit skips destructors and atexit handlers, so the open transaction and connection are
        // abandoned as in a crash.
        _exit(0); // killed before the next commit
    }
    int status = 0;
    // The parent waits for the child to end before checking the file, so it never reads while the
    // child still writes.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(std::filesystem::exists(path + "-wal")) << "the steps went to the log";
    auto reopened = Database::open(path);
    EXPECT_EQ(rowsOf(reopened, "select press from temp order by ID", {"press"}), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << "opened again, it is one file";
}

// A row written in write-ahead mode stays after switching back to the rollback journal, and by
// then the -wal file is gone.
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
