// Database files: opening never creates, creating never overwrites, the password lock, the table
// list, and rows copied from a second file.
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vamo::storage {
namespace {

using support::errorOf;
using support::rowsOf;
using support::TempFolder;
using Rows = std::vector<std::vector<std::string>>;

// Builds the path from a u8string so the bytes are read as UTF-8 whatever the platform's narrow
// encoding is, which the Chinese file names below rely on.
bool exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end())));
}

// Reads at most count bytes and shrinks the result to what was actually read. A shorter file gives
// fewer bytes instead of trailing zeros, and a file that cannot be opened gives an empty string.
std::string firstBytes(const std::string& path, std::size_t count) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes(count, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

// Writes the bytes as given, in binary mode. The stream is a temporary, so it is flushed and
// closed at the end of the statement, before any later open of the file.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Opening must not fall back to creating: the message names the path, and afterwards no file
// exists under it.
TEST(DatabaseFiles, OpeningAMissingFileFailsAndCreatesNothing) {
    TempFolder folder;
    const std::string path = folder.file("SNKY-A001$28.mdb");
    EXPECT_EQ(errorOf([&] { Database::open(path); }), "cannot open database '" + path + "': file not found");
    EXPECT_FALSE(exists(path));
}

// A text file and a zero-length file must get the same refusal. The zero-length case matters
// because SQLite on its own opens an empty file as a new, empty database.
TEST(DatabaseFiles, AFileThatIsNoDatabaseIsRefused) {
    TempFolder folder;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"notes.mdb", "[基本参数]\n破碎起判力值=5.0\n"},
        {"empty.mdb", ""},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        writeFile(folder.file(name), content);
        EXPECT_EQ(errorOf([&] { Database::open(folder.file(name)); }),
                  "cannot open database '" + folder.file(name) + "': file is not a database");
    }
}

// A fresh file must start with the 16-byte SQLite header. Once the file holds a table, a second
// create must fail rather than replace it, and the table still listed afterwards proves that.
TEST(DatabaseFiles, CreateWritesARealDatabaseFileAndNeverOverwrites) {
    TempFolder folder;
    const std::string path = folder.file("temp_mdb1.mdb");
    Database::create(path);
    // The length argument keeps the trailing zero byte of the header, which a constructor from a
    // plain C string would cut off.
    EXPECT_EQ(firstBytes(path, 16), std::string("SQLite format 3\0", 16));
    auto database = Database::open(path);
    database.execute("Create Table test_set(name Text(50),str Text(50))");
    EXPECT_EQ(errorOf([&] { Database::create(path); }),
              "cannot create database '" + path + "': file already exists");
    EXPECT_EQ(Database::open(path).tableNames(), std::vector<std::string>{"test_set"});
}

// Only the start of the message is compared, since rfind at position 0 matches just a prefix, so
// the cause after the colon may vary. No file may be left behind, even with a password given.
TEST(DatabaseFiles, CreatingInAMissingFolderFailsAndLeavesNoFile) {
    TempFolder folder;
    const std::string path = folder.file("output") + "/Normal.mdb";
    const std::string error = errorOf([&] { Database::create(path, "zup"); });
    EXPECT_EQ(error.rfind("cannot create database '" + path + "': ", 0), 0u) << error;
    EXPECT_FALSE(exists(path));
}

// Names with '#', '?', '%20', '=' and ':' must be used literally as file names, not read as query
// parts or escapes, so the file exists under exactly that name and opens again.
TEST(DatabaseFiles, FileNamesWithChineseAndSpecialCharacters) {
    TempFolder folder;
    for (const std::string name : {"砌墙砖 A#1?x=%20$28.mdb", "file:name.mdb"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name);
        Database::create(path).execute("Create Table test_set(name Text(50),str Text(50))");
        EXPECT_TRUE(exists(path));
        EXPECT_EQ(Database::open(path).tableNames(), std::vector<std::string>{"test_set"});
    }
}

// Reading through openReadOnly and having two writes refused must leave both the modification time
// and the leading bytes of the file unchanged.
TEST(DatabaseFiles, AFileOpenedReadOnlyIsReadAndNeverWritten) {
    TempFolder folder;
    const std::string path = folder.file("history.mdb");
    {
        // Created in its own block, so the writing connection is closed before the time and bytes
        // are taken as the baseline.
        auto database = Database::create(path);
        database.execute("Create Table history(seq int,kind Text(50))");
        database.execute("insert into history(seq,kind) values(1,'log-on')");
    }
    const auto before = std::filesystem::last_write_time(path);
    // Compares up to the first 65536 bytes (1 << 16); firstBytes returns fewer if the file is
    // shorter.
    const std::string bytes = firstBytes(path, 1 << 16);
    auto reader = Database::openReadOnly(path);
    EXPECT_EQ(rowsOf(reader, "Select seq,kind from history", {"seq", "kind"}), (Rows{{"1", "log-on"}}));
    // Both an insert and a table creation must be refused; only that some error is reported is
    // checked, not its text.
    EXPECT_NE(errorOf([&] { reader.execute("insert into history(seq,kind) values(2,'log-off')"); }), "");
    EXPECT_NE(errorOf([&] { reader.execute("Create Table other(x int)"); }), "");
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    EXPECT_EQ(firstBytes(path, 1 << 16), bytes);

    // openReadOnly keeps the rules of open: no file is created for a missing path, a non-database
    // is refused, and a password-protected file is refused, since this call takes no password.
    EXPECT_EQ(errorOf([&] { Database::openReadOnly(folder.file("missing.mdb")); }),
              "cannot open database '" + folder.file("missing.mdb") + "': file not found");
    EXPECT_FALSE(exists(folder.file("missing.mdb")));
    writeFile(folder.file("notes.mdb"), "[基本参数]\n");
    EXPECT_EQ(errorOf([&] { Database::openReadOnly(folder.file("notes.mdb")); }),
              "cannot open database '" + folder.file("notes.mdb") + "': file is not a database");
    Database::create(folder.file("locked.mdb"), std::string("zup"));
    EXPECT_EQ(errorOf([&] { Database::openReadOnly(folder.file("locked.mdb")); }),
              "database '" + folder.file("locked.mdb") + "' is protected by a password");
}

// The password is checked exactly. No password and an empty one both give the protected message, a
// differently cased one is wrong, and only the exact text opens the file. Whatever keeps the
// password does not show up as a table named vamo_password.
TEST(PasswordProtection, RefusesNoneAndWrongAndAcceptsThePassword) {
    TempFolder folder;
    const std::string path = folder.file("temp_normal1.mdb");
    // create returns the database by value, so the table is made through the temporary, which is
    // gone before the opens below.
    Database::create(path, "zup")
        .execute("Create Table test_nu(ID int IDENTITY(1,1) PRIMARY KEY,SYBH Text(255))");
    EXPECT_EQ(errorOf([&] { Database::open(path); }), "database '" + path + "' is protected by a password");
    EXPECT_EQ(errorOf([&] { Database::open(path, std::string()); }),
              "database '" + path + "' is protected by a password");
    EXPECT_EQ(errorOf([&] { Database::open(path, "ZUP"); }), "wrong password for database '" + path + "'");
    auto database = Database::open(path, "zup");
    EXPECT_EQ(database.tableNames(), std::vector<std::string>{"test_nu"});
    EXPECT_FALSE(database.hasTable("vamo_password"));
}

// A password given for a file that has none is not an error.
TEST(PasswordProtection, APasswordForAnUnprotectedFileIsAccepted) {
    TempFolder folder;
    const std::string path = folder.file("temp_mdb1.mdb");
    Database::create(path);
    EXPECT_NO_THROW(Database::open(path, "zup"));
}

// The protection travels inside the file: a plain byte copy asks for the same password and refuses
// another.
TEST(PasswordProtection, ACopiedTemplateKeepsItsPassword) {
    TempFolder folder;
    Database::create(folder.file("temp_normal1.mdb"), "zup");
    std::filesystem::copy_file(folder.file("temp_normal1.mdb"), folder.file("Normal.mdb"));
    EXPECT_EQ(errorOf([&] { Database::open(folder.file("Normal.mdb"), "wrong"); }),
              "wrong password for database '" + folder.file("Normal.mdb") + "'");
    EXPECT_NO_THROW(Database::open(folder.file("Normal.mdb"), "zup"));
}

// tableNames lists tables in the order they were created, not by name. hasTable finds test_set
// when asked for TEST_SET. The row inserted into result_point1 makes the listing run on a file
// that also holds data.
TEST(TableList, TablesInCreationOrderWithoutInternalOnes) {
    TempFolder folder;
    auto database = Database::create(folder.file("SNKY-A001$28.mdb"), "zup");
    const std::vector<std::string> created = {"test_set", "result_point1", "result1", "用户组", "temp"};
    database.execute("Create Table test_set(name Text(50),str Text(50))");
    database.execute(support::curveTableStatement("result_point1"));
    database.execute("Create Table result1(result_name string,str string)");
    database.execute("Create Table 用户组(ID int IDENTITY(1,1) PRIMARY KEY,用户名 Text(50))");
    database.execute(support::curveTableStatement("temp"));
    database.execute("insert into result_point1(press,run_time,speed) values(1,2,3)");
    EXPECT_EQ(database.tableNames(), created);
    EXPECT_TRUE(database.hasTable("用户组"));
    EXPECT_TRUE(database.hasTable("TEST_SET"));
    EXPECT_FALSE(database.hasTable("result2"));
}

// Each test gets a curve file db/temp_mdb.mdb whose temp table holds three rows, and a group file
// with an empty result_point1 to copy them into.
class CopyFromSecondFile : public ::testing::Test {
protected:
    void SetUp() override {
        auto curve = Database::create(curvePath_);
        curve.execute(support::curveTableStatement("temp"));
        for (int i = 1; i <= 3; ++i) {
            // For i = 2 this inserts press 20.5, run_time 400 and speed 0.52, the second of the
            // rows the copy test expects.
            curve.execute("insert into temp(press,run_time,speed) values(" + std::to_string(i * 10) + ".5,"
                          + std::to_string(i * 200) + ",0.5" + std::to_string(i) + ")");
        }
        group_.execute(support::curveTableStatement("result_point1"));
    }

    // Names the source table as [;database=<path>].temp, the form through which a statement reads
    // a table of another file.
    std::string copyStatement(const std::string& curveFile) const {
        return "insert into " + std::string("result_point1")
               + "(press,run_time,speed) select press,run_time,speed from [;database=" + folder_.file("db")
               + "/" + curveFile + "]." + "temp";
    }

    TempFolder folder_;
    // Members are initialised in declaration order, so folder_ exists before this lambda makes its
    // db subfolder, and group_ below is created after both.
    std::string curvePath_ = [this] {
        std::filesystem::create_directory(folder_.file("db"));
        return folder_.file("db") + "/temp_mdb.mdb";
    }();
    Database group_ = Database::create(folder_.file("SNKY-A001$28.mdb"));
};

// One statement copies all three rows; ID starts at 1 and length takes its default of 0.
// Afterwards no schema stays attached, so the source file can be removed at once.
TEST_F(CopyFromSecondFile, CopiesEveryRowInOneStatementAndDetaches) {
    group_.execute(copyStatement("temp_mdb.mdb"));
    EXPECT_EQ(rowsOf(group_, "select * from result_point1", {"ID", "press", "run_time", "length", "speed"}),
              (Rows{{"1", "10.5", "200", "0", "0.51"},
                    {"2", "20.5", "400", "0", "0.52"},
                    {"3", "30.5", "600", "0", "0.53"}}));
    EXPECT_TRUE(support::attachedSchemas(group_).empty());
    // The source file can be replaced right away, as the host does before every run.
    std::filesystem::remove(curvePath_);
    EXPECT_FALSE(exists(curvePath_));
}

// A missing source gives the same message as open. The attempt does not create it, leaves nothing
// attached and adds no rows to the target.
TEST_F(CopyFromSecondFile, AMissingSourceFileFailsWithoutCreatingItOrLeavingItAttached) {
    const std::string missing = folder_.file("db") + "/temp_mdb9.mdb";
    EXPECT_EQ(errorOf([&] { group_.execute(copyStatement("temp_mdb9.mdb")); }),
              "cannot open database '" + missing + "': file not found");
    EXPECT_FALSE(exists(missing));
    EXPECT_TRUE(support::attachedSchemas(group_).empty());
    EXPECT_EQ(support::rowCountOf(group_, "result_point1"), 0u);
}

// The error for an unknown source table names the file it was looked for in.
TEST_F(CopyFromSecondFile, AMissingSourceTableNamesTheFile) {
    const std::string statement =
        "insert into result_point1(press,run_time,speed) select press,run_time,speed from "
        "[;database="
        + curvePath_ + "].temp2";
    EXPECT_EQ(errorOf([&] { group_.execute(statement); }),
              "no such table: temp2 in database '" + curvePath_ + "'");
    EXPECT_TRUE(support::attachedSchemas(group_).empty());
}

// The source holds one short name and one of 51 characters, one more than Text(50) allows. The
// whole statement fails, so not even the short name is stored, and nothing stays attached.
TEST_F(CopyFromSecondFile, TooLongTextInTheSourceStoresNothing) {
    {
        // Opened in its own block, so the curve file is closed before the group statement reads
        // it.
        auto curve = Database::open(curvePath_);
        curve.execute("Create Table names(name memo)");
        curve.execute("insert into names(name) values('短')");
        curve.execute("insert into names(name) values('" + std::string(51, 'x') + "')");
    }
    group_.execute("Create Table test_set(name Text(50),str Text(50))");
    EXPECT_EQ(errorOf([&] {
                  group_.execute("insert into test_set(name) select name from [;database=" + curvePath_
                                 + "].names");
              }),
              "text too long for column test_set.name (at most 50 characters)");
    EXPECT_EQ(support::rowCountOf(group_, "test_set"), 0u);
    EXPECT_TRUE(support::attachedSchemas(group_).empty());
}

// Copies 50 000 generated points in one statement. For the last one, i = 50000: press is 50000 ×
// 0.01 = 500 and run_time is 50000 × 200 × 0.001 = 10000.
TEST_F(CopyFromSecondFile, AFullCurveOf50000PointsIsCopiedAndRead) {
    {
        auto curve = Database::open(curvePath_);
        curve.execute("delete from temp");
        // A recursive common table expression counts i from 1 to 50000, so all rows are made in
        // one statement.
        curve.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
                      "INSERT INTO temp(press,run_time,speed) SELECT i * 0.01, i * 200, 0.5 FROM n");
    }
    group_.execute(copyStatement("temp_mdb.mdb"));
    Query curve(group_, "select press,run_time*0.001 as run_time from result_point1");
    // ASSERT stops the test if the count is wrong, so last() is never read on a result of the
    // wrong size.
    ASSERT_EQ(curve.rowCount(), 50000u);
    curve.last();
    EXPECT_EQ(curve.field("press"), "500");
    EXPECT_EQ(curve.field("run_time"), "10000");
}

} // namespace
} // namespace vamo::storage
