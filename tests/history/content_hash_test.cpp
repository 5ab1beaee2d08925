/*
 * Tests the group content hash and the curve digest under it. The first tests write a group file
 * with the fixture and hash it with groupContentHash. The hash must stay the same after VACUUM and
 * after a byte copy, and must change after each listed edit to values, rows, tables or order.
 * digestGroup then shows the hash is built from the test_set rows and per-specimen hashes, and
 * that a recorded curve digest is used only when its point count matches. The curve tests store
 * awkward number texts the way the host does and require storedCurveDigest to equal a CurveDigest
 * fed the same texts in memory.
 */
#include "history/curve_digest.h"
#include "history/group_hash.h"
#include "storage/prepared_statement.h"
#include "storage/query.h"
#include "storage/transaction.h"
#include "tests/history/history_fixture.h"

#include <gtest/gtest.h>

namespace vamo::history {
namespace {

using testing::HistoryStation;

TEST(GroupContentHash, KeptByVacuumAndCopyChangedByEveryStoredValue) {
    // Pairs a trace label with SQL that editOutside hands to the sqlite3 program; one text may
    // hold two statements separated by ';'.
    struct Edit {
        const char* what;
        std::string sql;
    };
    // In "rows reordered", specimen 1's peak is already 300.00 (see the results in the third
    // test). Deleting and re-inserting it keeps the value and only moves the row to the end, so
    // the expected change can come only from row order.
    const std::vector<Edit> edits{
        {"one peak", "update result2 set str='999.00' where result_name='峰值'"},
        {"one curve point", "update result_point1 set press=press+0.5 where ID=3"},
        {"one run time", "update result_point3 set run_time=run_time+1 where ID=10"},
        {"a test_set value", "update test_set set str='C35' where name='强度等级'"},
        {"a test_set row added", "insert into test_set(name,str) values('备注','')"},
        {"a result row removed", "delete from result1 where result_name='面积'"},
        {"rows reordered", "delete from result1 where result_name='峰值'; "
                           "insert into result1(result_name,str) values('峰值','300.00')"},
        {"a curve table dropped", "drop table result_point2"},
        {"a specimen dropped", "drop table result3; drop table result_point3"},
        {"a curve point removed", "delete from result_point1 where ID=(select max(ID) from result_point1)"},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.what);
        // A fresh station for each edit keeps the edits from piling up and keeps copy.mdb absent;
        // copy_file with default options reports an error if the target exists.
        HistoryStation station;
        const std::string name = "SNKY-1$28.mdb";
        testing::writeGroupFile(station.file(name), testing::groupKeys("普通混凝土抗压", "1"),
                                testing::specimensWithPeaks(3));
        // The hash before any edit is the baseline for the VACUUM, copy and edit checks.
        const std::string original = groupContentHash(station.file(name));

        // VACUUM rebuilds the database file but keeps its rows, so equality shows the hash follows
        // the stored content, not the file's bytes.
        station.editOutside(name, "VACUUM");
        EXPECT_EQ(groupContentHash(station.file(name)), original) << "after VACUUM";
        std::filesystem::copy_file(station.file(name), station.file("copy.mdb"));
        EXPECT_EQ(groupContentHash(station.file("copy.mdb")), original) << "a copy";

        station.editOutside(name, edit.sql);
        // editOutside puts the modification time back, so only the content can tell the edited
        // file apart.
        EXPECT_NE(groupContentHash(station.file(name)), original);
    }
}

// Hashing and digestGroup must take names and values exactly as stored, even with quotes, SQL-like
// text, long text or empty strings.
TEST(GroupContentHash, AwkwardValuesAreHashedAsStoredAndKeptByACopy) {
    HistoryStation station;
    // The path holds both a single and a double quote, so hashing and copying must cope with such
    // a file name.
    const auto path = station.file("SNKY-'引号\"$28.mdb");
    // Includes a row with an empty name and empty value, and a named row with an empty value; each
    // must stay a row of its own.
    const testing::KeyRows awkward{{"试件编号", "O'Brien \"1\""},
                                   {"", ""},
                                   {"备注", std::string(50, 'x')},
                                   {"强度等级", "C30 ' ; --"},
                                   {"空", ""}};
    testing::writeGroupFile(path, awkward, testing::specimensWithPeaks(1));
    const std::string hash = groupContentHash(path);
    std::filesystem::copy_file(path, station.file("copy.mdb"));
    EXPECT_EQ(groupContentHash(station.file("copy.mdb")), hash);
    auto database = storage::Database::open(path.string());
    const GroupDigest digest = digestGroup(database);
    // digestGroup keeps every test_set row, empty ones included, in the order they were written.
    ASSERT_EQ(digest.testSet.size(), awkward.size());
    for (std::size_t i = 0; i < awkward.size(); ++i) {
        EXPECT_EQ(digest.testSet[i], awkward[i]);
    }
    // An empty value is not a missing row, and a value moved into the name is another content.
    database.execute("update test_set set str='x', name='空' where name='空'");
    EXPECT_NE(groupContentHash(path), hash);
}

// Rebuilds each specimen hash and the group hash from their parts, which pins down what feeds each
// one.
TEST(GroupContentHash, IsTheHashOfItsRowsAndSpecimenHashes) {
    HistoryStation station;
    const auto path = station.file("SNKY-2$28.mdb");
    testing::writeGroupFile(path, testing::groupKeys("普通混凝土抗压", "2"), testing::specimensWithPeaks(2));
    auto database = storage::Database::open(path.string());
    const GroupDigest digest = digestGroup(database);
    ASSERT_EQ(digest.specimens.size(), 2u);
    EXPECT_EQ(digest.testSet.size(), testing::groupKeys("普通混凝土抗压", "2").size());

    std::vector<std::string> hashes;
    for (const auto& specimen : digest.specimens) {
        ASSERT_TRUE(specimen.curve);
        // Each stored curve is the fixture's rampTo(300, 20) curve, so its point count is that
        // ramp's length.
        EXPECT_EQ(specimen.curve->points, static_cast<std::int64_t>(testing::rampTo(300, 20).size()));
        // These must be exactly the results specimensWithPeaks writes: peak 300.00 for specimen 1
        // and 310.00 otherwise. Any other name, value or order gives a different specimenHash.
        const NamedRows results{{"峰值", specimen.number == 1 ? "300.00" : "310.00"},
                                {"上屈服力", "0"},
                                {"下屈服力", "0"},
                                {"断后标距", "0"},
                                {"面积", "22500"},
                                {"强度", "13.0"}};
        EXPECT_EQ(specimenHash(specimen.number, results, specimen.curve->digest), specimen.hash);
        hashes.push_back(specimen.hash);
    }
    // The two-argument overload combines the test_set rows with the specimen hashes in digest
    // order.
    EXPECT_EQ(groupContentHash(digest.testSet, hashes), digest.contentHash);
    // The check code is the first 12 characters of the content hash.
    EXPECT_EQ(checkCode(digest.contentHash), digest.contentHash.substr(0, 12));
    EXPECT_NE(specimenHash(1, NamedRows{}, std::nullopt), specimenHash(1, std::nullopt, std::nullopt))
        << "an empty result table is not a missing one";
}

// The map given to digestGroup is keyed by specimen number and holds a point count and a curve
// digest.
TEST(GroupContentHash, ARecordedCurveIsTakenWhenItsPointCountMatches) {
    HistoryStation station;
    const auto path = station.file("SNKY-3$28.mdb");
    testing::writeGroupFile(path, testing::groupKeys("普通混凝土抗压", "3"), testing::specimensWithPeaks(1));
    auto database = storage::Database::open(path.string());
    const GroupDigest read = digestGroup(database);
    const auto points = read.specimens[0].curve->points;

    // A made-up digest of 64 'a' characters shows which source was used: it appears as the curve
    // digest and moves the content hash.
    const GroupDigest trusted = digestGroup(database, {{1, {points, std::string(64, 'a')}}});
    EXPECT_EQ(trusted.specimens[0].curve->digest, std::string(64, 'a')) << "taken as recorded, not read";
    EXPECT_NE(trusted.contentHash, read.contentHash);

    // With one point more than stored, the recorded digest is ignored and the curve is read from
    // the file, so the hash equals the plain read.
    const GroupDigest counted = digestGroup(database, {{1, {points + 1, std::string(64, 'a')}}});
    EXPECT_EQ(counted.contentHash, read.contentHash) << "another number of points: read again";
}

// The texts the host binds for force and speed, as awkward as they come.
const std::vector<std::string> awkwardNumbers{
    "0.000",
    "-0.000",
    "-0",
    "12.345",
    "0.1",
    "1e5",
    "123456789.123",
    "3.4e38",
    "1e39",
    "-1e39",
    "-1.5",
    " 7 ",
    "+2.5",
    "",
    "abc",
    "1.",
    ".5",
    "0.30000000000000004",
    "16777217",
    "1e-50",
    "99999999999999999999",
    "1e400",
    "-1e-400",
    "2.5e",
    "0x10",
    "0.33333333",
    "999999.999",
    "-273.150",
    "1.17549435e-38",
    "1e-45",
};

TEST(CurveDigest, RecordedPointsGiveTheDigestOfTheStoredCurve) {
    HistoryStation station;
    // The curve database as the host writes it, and the copy into a group file as the plug-in makes it.
    const auto curveFile = station.folder() / "db" / "temp_mdb.mdb";
    {
        // The host's curve table layout; press and speed are Single columns, yet the values are
        // bound as text.
        auto curve = storage::Database::create(curveFile.string());
        curve.execute(
            "Create Table temp(ID int IDENTITY(1,1) PRIMARY KEY,press Single default 0,run_time int,"
            "length Single default 0,length1 Single default 0,length2 Single default 0,"
            "speed Single default 0)");
        storage::Transaction writing(curve);
        storage::PreparedStatement insert(curve, "insert into temp(press,run_time,speed) values(?,?,?)");
        // run_time starts negative and steps by 997. Each force gives two rows, one with speed
        // "0.00" and one with speed equal to the force text: 30 texts give 60 rows, the last at -5
        // + 59 × 997 = 58818 ms.
        long long ms = -5;
        for (const auto& force : awkwardNumbers) {
            for (const auto& speed : {std::string("0.00"), force}) {
                insert.bindText(1, force).bindInteger(2, ms).bindText(3, speed).run();
                ms += 997;
            }
        }
        // The scope closes the curve database after the commit, before the group file reads from
        // it.
        writing.commit();
    }
    // Fed the same texts in the same order, so addPoint must reach what the Single columns give
    // back.
    CurveDigest recorded;
    long long ms = -5;
    for (const auto& force : awkwardNumbers) {
        for (const auto& speed : {std::string("0.00"), force}) {
            recorded.addPoint(force, ms, speed);
            ms += 997;
        }
    }
    const auto group = station.file("SNKY-4$28.mdb");
    auto database = storage::Database::create(group.string());
    database.execute("Create Table result_point1(ID int IDENTITY(1,1) PRIMARY KEY,press Single default 0,"
                     "run_time int,length Single default 0,length1 Single default 0,length2 Single default 0,"
                     "speed Single default 0)");
    // Copies only press, run_time and speed across files, leaving the length columns at their
    // defaults.
    database.execute("insert into result_point1(press,run_time,speed) select press,run_time,speed from "
                     "[;database="
                     + curveFile.string() + "].[temp]");
    const KnownCurve stored = storedCurveDigest(database, "result_point1");
    EXPECT_EQ(stored.points, recorded.points());
    EXPECT_EQ(stored.digest, recorded.hex());

    // Point by point, so that a difference names the value.
    storage::Query points(database, "select press,speed from result_point1 order by ID");
    // Each force row is followed by its speed row, so two next() calls step to the next force;
    // only press is compared here.
    for (const auto& force : awkwardNumbers) {
        ASSERT_FALSE(points.eof());
        // storedSingleText must predict the text the database returns for each bound force text.
        EXPECT_EQ(storedSingleText(force), points.field("press")) << "'" << force << "'";
        points.next();
        points.next();
    }
}

// The digest depends on every point and on their order, and addPoint and addStoredPoint must
// agree.
TEST(CurveDigest, EveryPointAndItsOrderCount) {
    CurveDigest a;
    a.addPoint("1.0", 0, "0.5");
    a.addPoint("2.0", 200, "0.5");
    CurveDigest swapped;
    swapped.addPoint("2.0", 200, "0.5");
    swapped.addPoint("1.0", 0, "0.5");
    CurveDigest none;
    EXPECT_NE(a.hex(), swapped.hex());
    EXPECT_NE(a.hex(), none.hex());
    EXPECT_EQ(a.points(), 2);
    // hex can be read any number of times and points can still be added afterwards.
    EXPECT_EQ(a.hex(), a.hex()) << "reading the digest does not end it";
    CurveDigest stored;
    // addStoredPoint takes all three values as text read back from storage, run_time included.
    stored.addStoredPoint("1", "0", "0.5");
    stored.addStoredPoint("2", "200", "0.5");
    EXPECT_EQ(a.hex(), stored.hex()) << "1.0 is stored as 1";
}

} // namespace
} // namespace vamo::history
