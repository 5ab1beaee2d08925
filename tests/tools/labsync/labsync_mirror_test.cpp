// The mirror of a station's records in the lab database, driven pass by pass against the real server.

#include "storage/database.h"
#include "storage/quoting.h"
#include "tests/lab/lab_test_station.h"
#include "tools/labsync/station_identity.h"
#include "tools/labsync/station_mirror.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace vamo::lab::testing {
namespace {

using vamo::testing::LabServer;
using vamo::testing::TempStation;

// A station, its lab database and a mirror that trusts a file's identity as soon as it was read.
class MirrorTest : public ::testing::Test {
protected:
    // Each test gets its own database, named from the shared counter, so no test sees rows left by
    // another; without a lab server the test is skipped before any field is used.
    void SetUp() override {
        server_ = LabServer::shared(LAB_DB_SCRIPT);
        if (server_ == nullptr) {
            GTEST_SKIP() << LabServer::skipReason();
        }
        database_ = "mirror_" + std::to_string(++counter_);
        connectionString_ = freshLabDatabase(*server_, database_);
        connection_.emplace(connectionString_);
    }

    // Builds the mirror on first use only: it reads the folder's identity, claims the station row
    // and hands the mirror a reporter that collects every message in reports_. After
    // mirror_.reset() the next call claims the same key again and builds a fresh mirror.
    StationMirror& mirror() {
        if (!mirror_) {
            const long long id = claimStation(*connection_, readStationIdentity(station_.folder()));
            mirror_.emplace(
                *connection_, id, station_.folder(),
                [this](const std::string& message) { reports_.push_back(message); }, 0);
        }
        return *mirror_;
    }
    // Rows come back one per line with columns joined by '|', as the expected strings show;
    // trailing newlines are stripped so a result compares equal to a literal without one.
    std::string sql(const std::string& text) {
        std::string out = server_->query(database_, text);
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }

    // Shared by every test in the process and only ever incremented, so each database name is new.
    static inline int counter_ = 0;
    LabServer* server_ = nullptr;
    std::string database_;
    std::string connectionString_;
    // Optional because it can be opened only after SetUp has found a server.
    std::optional<PgConnection> connection_;
    TempStation station_;
    // Optional so a test can drop the mirror and let mirror() build a new one over the same
    // database.
    std::optional<StationMirror> mirror_;
    std::vector<std::string> reports_;
};

TEST_F(MirrorTest, FirstPassWritesEveryGroupWithItsSpecimensCurvesAndSummaryRows) {
    // The last argument matches the curve length asserted below: cardinality(press) is 60 for a
    // specimen of this group.
    writeConcreteGroup(station_, "2024031500001", 3, "20240315", 60);
    writeConcreteGroup(station_, "2024031600002", 2, "20240316", 10);
    vamo::testing::writeGroupFile(station_ / "output/BLCP-G1.mdb", vamo::testing::groupKeys("钢珠抗压", "G1"),
                                  vamo::testing::specimensWithPeaks(1));
    {
        // The inner scope closes the summary database before the mirror reads it.
        auto summary =
            storage::Database::create((station_ / "output/Normal.mdb").string(), std::string("zup"));
        summary.execute(
            "Create Table test_result(ID int IDENTITY(1,1) PRIMARY KEY,wbbh Text(100),date_time Text(30))");
        summary.execute(
            "insert into test_result(wbbh,date_time) values('2024031500001','2024-03-15 10:00:00')");
    }
    // A file in output that is no group file: it is not counted among groupFiles and raises no
    // report.
    station_.write("output/notes.txt", "not a group file");

    const auto report = mirror().pass();
    // Three group files, notes.txt left out.
    EXPECT_EQ(report.groupFiles, 3u);
    EXPECT_EQ(report.written, 3u);
    EXPECT_TRUE(report.summaryWritten);

    // The BLCP group carries no tested count, so its column prints empty.
    EXPECT_EQ(
        sql("select file_name, method, group_number, test_date, tested_count from groups order by file_name"),
        "BLCP-G1.mdb|钢珠抗压|G1|2024-03-15|\n"
        "SNKY-2024031500001$28.mdb|普通混凝土抗压|2024031500001|2024-03-15|3\n"
        "SNKY-2024031600002$28.mdb|普通混凝土抗压|2024031600002|2024-03-16|2");
    // Each value is kept twice, once as the text the station wrote (300.00, 13.0) and once as a
    // number (300, 13).
    EXPECT_EQ(sql("select number, peak_text, peak, strength_text, strength, result_names[2] from specimens "
                  "join groups on groups.id = group_id where group_number = '2024031500001' order by number"),
              "1|300.00|300|13.0|13|上屈服力\n2|310.00|310|13.0|13|上屈服力\n3|320.00|320|14.0|14|上屈服力");
    // The curve as the result_point table holds it: force in kN, time in ms, in point order.
    EXPECT_EQ(sql("select cardinality(press), press[1], press[2], run_time[2], speed[1] from curves "
                  "join groups on groups.id = group_id where group_number = '2024031500001' and number = 3"),
              "60|0|3.2|200|0");
    EXPECT_EQ(sql("select test_set_names[1], test_set_values[1], test_set_values[10] from groups "
                  "where group_number = '2024031500001'"),
              "试件类型|普通混凝土抗压|14.2");
    // The identity ID becomes row_id and the remaining columns become one array; the date is
    // quoted there because it holds a space.
    EXPECT_EQ(sql("select row_id, column_values from summary_rows"),
              "1|{2024031500001,\"2024-03-15 10:00:00\"}");
    // No message for the text file or any group.
    EXPECT_TRUE(reports_.empty());
}

TEST_F(MirrorTest, UnchangedFilesAreNotRewrittenAndChangedOnesAreUpdatedInPlace) {
    writeConcreteGroup(station_, "A1", 2);
    writeConcreteGroup(station_, "A2", 3);
    ASSERT_EQ(mirror().pass().written, 2u);
    // Taken before the idle and touched passes, so any rewrite would show in a new id or a new
    // mirrored_at.
    const std::string before = sql("select id, mirrored_at from groups order by file_name");

    // Nothing changed: nothing read, nothing written.
    auto idle = mirror().pass();
    EXPECT_EQ(idle.written + idle.touched + idle.deleted, 0u);
    EXPECT_EQ(sql("select id, mirrored_at from groups order by file_name"), before);

    // The same content under new time stamps: only the identity is noted.
    const auto file = station_ / "output/SNKY-A1$28.mdb";
    // Moving only the modification time forward by five seconds leaves the content alone, so the
    // pass counts the file as touched and writes nothing.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    auto touched = mirror().pass();
    EXPECT_EQ(touched.touched, 1u);
    EXPECT_EQ(touched.written, 0u);
    EXPECT_EQ(sql("select id, mirrored_at from groups order by file_name"), before);

    // The group continued with a fourth specimen: the same row, the new specimen beside the others.
    std::filesystem::remove(station_ / "output/SNKY-A2$28.mdb");
    writeConcreteGroup(station_, "A2", 4);
    auto continued = mirror().pass();
    EXPECT_EQ(continued.written, 1u);
    // Still two rows: the continued group updated its own row rather than adding one.
    EXPECT_EQ(sql("select count(*) from groups"), "2");
    EXPECT_EQ(
        sql("select tested_count, (select count(*) from specimens where group_id = groups.id), "
            "(select count(*) from curves where group_id = groups.id) from groups where group_number = 'A2'"),
        "4|4|4");

    // Deleted at the station: kept centrally, marked deleted; back again: no longer deleted.
    std::filesystem::rename(station_ / "output/SNKY-A1$28.mdb", station_ / "SNKY-A1$28.mdb");
    // Moving the file out of output counts as a deletion; its row and its two specimens stay.
    EXPECT_EQ(mirror().pass().deleted, 1u);
    EXPECT_EQ(
        sql("select deleted_at is not null, (select count(*) from specimens where group_id = groups.id) "
            "from groups where group_number = 'A1'"),
        "t|2");
    // A file already marked deleted is not counted again.
    EXPECT_EQ(mirror().pass().deleted, 0u);
    std::filesystem::rename(station_ / "SNKY-A1$28.mdb", station_ / "output/SNKY-A1$28.mdb");
    mirror().pass();
    // Moved back into output, the group is live again, so both rows are undeleted.
    EXPECT_EQ(sql("select count(*) from groups where deleted_at is null"), "2");
}

TEST_F(MirrorTest, AMirrorStartedAgainReadsNothingThatWasMirrored) {
    for (int i = 0; i < 5; ++i) {
        writeConcreteGroup(station_, "R" + std::to_string(i), 3);
    }
    ASSERT_EQ(mirror().pass().written, 5u);
    mirror_.reset();
    // The new mirror has no state but what the database holds, and from it finds all five files
    // already mirrored.
    auto again = mirror().pass();
    EXPECT_EQ(again.written + again.touched + again.deleted, 0u);
}

TEST_F(MirrorTest, QuotesAndBackslashesAreStoredExactly) {
    // Quotes, backslashes and an SQL comment, so any text pasted into a statement unescaped would
    // change it.
    const std::string number = R"(O'Neil\"1\\n';--)";
    const std::string unit = R"(Lab "North" \ O'Brien's)";
    auto keys = vamo::testing::groupKeys("普通混凝土抗压", number);
    vamo::testing::writeGroupFile(station_ / "output/SNKY-quoted.mdb", keys,
                                  vamo::testing::specimensWithPeaks(1));
    // The machine name is shaped like a PostgreSQL array literal; it must come back as the same
    // text.
    station_.write("shangchuan/pz_set.ini", "[peizhi_set]\ndwmc=" + unit + "\nsbmc={x,\"y\"}\n");

    mirror().pass();
    EXPECT_EQ(sql("select group_number from groups"), number);
    EXPECT_EQ(sql("select test_set_values[2] from groups"), number);
    EXPECT_EQ(sql("select unit_name, machine_name from stations"), unit + "|{x,\"y\"}");
}

TEST_F(MirrorTest, ADamagedGroupFileIsReportedOnceAndTheOthersGoOn) {
    writeConcreteGroup(station_, "G1", 3);
    // 4096 bytes of 'x' cannot be opened as a group database.
    station_.write("output/SNKY-broken$28.mdb", std::string(4096, 'x'));
    writeConcreteGroup(station_, "G2", 3);

    auto first = mirror().pass();
    EXPECT_EQ(first.written, 2u);
    EXPECT_EQ(first.damaged, 1u);
    // The second pass meets the same broken file, yet reports_ still holds one message.
    mirror().pass();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("SNKY-broken$28.mdb"), std::string::npos) << reports_[0];
    EXPECT_EQ(sql("select count(*) from groups"), "2");

    // Repaired: mirrored like any other.
    std::filesystem::remove(station_ / "output/SNKY-broken$28.mdb");
    // Written under the same file name, now as a readable group.
    writeConcreteGroup(station_, "broken", 1);
    EXPECT_EQ(mirror().pass().written, 1u);
}

TEST_F(MirrorTest, AFileWhoseRecordsTheServerRefusesIsReportedAndSkippedAndTheOthersGoOn) {
    // A text that is no UTF-8: the server refuses it. Before, the pass ended there, every pass again.
    auto keys = vamo::testing::groupKeys("普通混凝土抗压", "bad\xff\xfe");
    vamo::testing::writeGroupFile(station_ / "output/SNKY-A0-bad$28.mdb", keys,
                                  vamo::testing::specimensWithPeaks(1));
    for (int i = 1; i <= 3; ++i) {
        writeConcreteGroup(station_, "A" + std::to_string(i), 2);
    }
    // The three good files are written although the bad one fails.
    const auto first = mirror().pass();
    EXPECT_EQ(first.written, 3u);
    EXPECT_EQ(first.damaged, 1u);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("SNKY-A0-bad$28.mdb"), std::string::npos) << reports_[0];
    EXPECT_EQ(sql("select count(*) from groups"), "3");

    // Tried again next pass (reported once), and mirrored once it is repaired.
    writeConcreteGroup(station_, "A4", 2);
    const auto second = mirror().pass();
    EXPECT_EQ(second.written, 1u);
    // The bad file is tried again and counted damaged again, but no second message is added.
    EXPECT_EQ(second.damaged, 1u);
    EXPECT_EQ(reports_.size(), 1u);
    std::filesystem::remove(station_ / "output/SNKY-A0-bad$28.mdb");
    vamo::testing::writeGroupFile(station_ / "output/SNKY-A0-bad$28.mdb",
                                  vamo::testing::groupKeys("普通混凝土抗压", "A0"),
                                  vamo::testing::specimensWithPeaks(1));
    const auto repaired = mirror().pass();
    EXPECT_EQ(repaired.written, 1u);
    EXPECT_EQ(repaired.damaged, 0u);
    // Five live groups: A0 after its repair, and A1 to A4.
    EXPECT_EQ(sql("select count(*) from groups where deleted_at is null"), "5");
}

TEST_F(MirrorTest, AGroupThatLostSpecimensIsWrittenAsANewRowAndTheOldOneKeptMarkedDeleted) {
    writeConcreteGroup(station_, "L1", 3);
    mirror().pass();
    const std::string oldId = sql("select id from groups");
    std::filesystem::remove(station_ / "output/SNKY-L1$28.mdb");
    writeConcreteGroup(station_, "L1", 2);
    EXPECT_EQ(mirror().pass().written, 1u);
    // Ordered by id, the old row comes first: deleted, still with 3 specimens; the new row is live
    // with 2.
    EXPECT_EQ(sql("select id = " + oldId
                  + ", deleted_at is not null, tested_count, (select count(*) from specimens "
                    "where group_id = groups.id) from groups order by id"),
              "t|t|3|3\nf|f|2|2");
    // Only the new row is the group now: unchanged, it is not written again.
    EXPECT_EQ(mirror().pass().written, 0u);
}

TEST_F(MirrorTest, AFolderWithTheKeyOfAnotherStationIsRefusedAndWritesNothing) {
    writeConcreteGroup(station_, "K1", 3);
    mirror().pass();

    TempStation copy;
    // Only the key file is copied, so the copy claims to be the first station.
    std::filesystem::copy_file(stationKeyFile(station_.folder()), stationKeyFile(copy.folder()));
    writeConcreteGroup(copy, "K1", 1);
    // A separate connection, so the claim goes through a path of its own beside the test's
    // connection.
    PgConnection second(connectionString_);
    try {
        claimStation(second, readStationIdentity(copy.folder()));
        FAIL() << "the copied key was taken";
    } catch (const StationConflict& conflict) {
        EXPECT_NE(std::string(conflict.what()).find("lab-station-key"), std::string::npos) << conflict.what();
    }
    // The first station's single group, tested count 3, is untouched; no second station row was
    // made.
    EXPECT_EQ(sql("select count(*), max(tested_count) from groups"), "1|3");
    EXPECT_EQ(sql("select count(*) from stations"), "1");
}

} // namespace
} // namespace vamo::lab::testing
