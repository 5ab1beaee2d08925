// The lab database against a real PostgreSQL server: its schema and the version check, what it gives back
// of a mirrored group, and the record browser's queries over the groups of every station.

#include "lab/group_content.h"
#include "lab/lab_query.h"
#include "lab/lab_schema.h"
#include "lab/pg.h"
#include "tests/lab/lab_test_station.h"
#include "tools/labsync/station_identity.h"
#include "tools/labsync/station_mirror.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vamo::lab::testing {
namespace {

using vamo::testing::LabServer;
using vamo::testing::TempStation;

// A station, its lab database and a mirror that trusts a file's identity as soon as it was read.
class LabDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = LabServer::shared(LAB_DB_SCRIPT);
        if (server_ == nullptr) {
            GTEST_SKIP() << LabServer::skipReason();
        }
        database_ = "lab_" + std::to_string(++counter_);
        connectionString_ = freshLabDatabase(*server_, database_);
        connection_.emplace(connectionString_);
    }

    StationMirror& mirror() {
        if (!mirror_) {
            const long long id = claimStation(*connection_, readStationIdentity(station_.folder()));
            mirror_.emplace(
                *connection_, id, station_.folder(), [](const std::string&) {}, 0);
        }
        return *mirror_;
    }
    long long groupId(const std::string& fileName) {
        return connection_->exec("select id from groups where file_name = $1", {fileName}).integer(0, 0);
    }

    static inline int counter_ = 0;
    LabServer* server_ = nullptr;
    std::string database_;
    std::string connectionString_;
    std::optional<PgConnection> connection_;
    TempStation station_;
    std::optional<StationMirror> mirror_;
};

// The message of the LabDatabaseError that `call` throws; "" when it throws none.
template <typename Call>
std::string labError(Call call) {
    try {
        call();
    } catch (const LabDatabaseError& error) {
        return error.what();
    }
    return "";
}

TEST(LabSchemaTest, AnEmptyDatabaseIsRefusedUntilInitialisedOnceAndInitialisingAgainChangesNothing) {
    LAB_SERVER_OR_SKIP(server);
    PgConnection connection(server->freshDatabase("lab_schema_empty"));
    EXPECT_NE(labError([&] { checkLabSchema(connection); }).find("run labsync --init once"),
              std::string::npos);

    initLabSchema(connection);
    EXPECT_EQ(labError([&] { checkLabSchema(connection); }), "");
    connection.exec("insert into stations (station_key, origin) values ('k', 'here')");
    initLabSchema(connection);
    EXPECT_EQ(labError([&] { checkLabSchema(connection); }), "");
    EXPECT_EQ(connection.exec("select count(*) from stations").integer(0, 0), 1);
    EXPECT_EQ(connection.exec("select count(*) from lab_schema").integer(0, 0), 1);
}

TEST(LabSchemaTest, ASchemaOfAnotherVersionIsRefusedAndLeftAsItIs) {
    LAB_SERVER_OR_SKIP(server);
    PgConnection connection(server->freshDatabase("lab_schema_other"));
    initLabSchema(connection);
    connection.exec("update lab_schema set version = $1", {std::to_string(labSchemaVersion + 1)});
    const std::string expected = "holds lab schema version " + std::to_string(labSchemaVersion + 1);
    EXPECT_NE(labError([&] { checkLabSchema(connection); }).find(expected), std::string::npos);
    EXPECT_NE(labError([&] { initLabSchema(connection); }).find(expected), std::string::npos);
    EXPECT_EQ(connection.exec("select max(version) from lab_schema").integer(0, 0), labSchemaVersion + 1);
}

TEST(LabSchemaTest, AVersionOneDatabaseGetsTheHistoryTablesAndKeepsItsRecords) {
    LAB_SERVER_OR_SKIP(server);
    PgConnection connection(server->freshDatabase("lab_schema_one"));
    connection.run(labSchemaSql());
    connection.exec("insert into stations (station_key, origin) values ('k', 'here')");
    connection.exec("insert into groups (station_id, file_name, method, group_number, test_date_text, "
                    "test_set_names, test_set_values, content_hash, file_size, file_modified_ns, "
                    "file_changed_ns, file_device, file_inode, file_settled) select id, 'SNKY-1$28.mdb', "
                    "'m', '1', '', '{}', '{}', '\\x00', 0, 0, 0, 0, 0, true from stations");
    EXPECT_NE(
        labError([&] { checkLabSchema(connection); }).find("run labsync --init once to add the history"),
        std::string::npos);

    initLabSchema(connection);
    EXPECT_EQ(labError([&] { checkLabSchema(connection); }), "");
    EXPECT_EQ(connection.exec("select max(version), count(*) from lab_schema").text(0, 0), "2");
    EXPECT_EQ(connection.exec("select count(*) from groups where history_hash is null").integer(0, 0), 1);
    EXPECT_EQ(connection.exec("select count(*) from history_entries").integer(0, 0), 0);
    EXPECT_EQ(connection.exec("select count(*) from history_findings").integer(0, 0), 0);
}

TEST(LabSchemaTest, TablesWithoutTheVersionAreNotTakenForTheSchema) {
    LAB_SERVER_OR_SKIP(server);
    PgConnection connection(server->freshDatabase("lab_schema_partial"));
    connection.exec("create table stations (id integer)");
    EXPECT_NE(labError([&] { checkLabSchema(connection); }).find("no lab tables"), std::string::npos);
    EXPECT_NE(labError([&] { initLabSchema(connection); }), "");
    EXPECT_EQ(connection.exec("select to_regclass('lab_schema') is null").text(0, 0), "t")
        << "a failed creation leaves nothing of the schema";
}

TEST_F(LabDatabaseTest, AMirroredGroupComesBackAsItsFileHoldsIt) {
    writeConcreteGroup(station_, "N1", 3, "20240315", 20);
    vamo::testing::writeGroupFile(station_ / "output/BLCP-G1.mdb", vamo::testing::groupKeys("钢珠抗压", "G1"),
                                  vamo::testing::specimensWithPeaks(2));
    mirror().pass();

    for (const std::string name : {"SNKY-N1$28.mdb", "BLCP-G1.mdb"}) {
        const GroupContent file = readGroupContent(station_ / ("output/" + name));
        const auto lab = readLabGroup(*connection_, groupId(name));
        ASSERT_TRUE(lab) << name;
        EXPECT_EQ(lab->testSet, file.testSet) << name;
        ASSERT_EQ(lab->specimens.size(), file.specimens.size()) << name;
        for (std::size_t i = 0; i < file.specimens.size(); ++i) {
            const SpecimenContent& expected = file.specimens[i];
            const SpecimenContent& stored = lab->specimens[i];
            EXPECT_EQ(stored.number, expected.number) << name;
            EXPECT_EQ(stored.results, expected.results) << name;
            EXPECT_EQ(stored.hasCurve, expected.hasCurve) << name;
            EXPECT_EQ(parseTextArray(stored.press), parseTextArray(expected.press)) << name;
            EXPECT_EQ(parseTextArray(stored.runTime), parseTextArray(expected.runTime)) << name;
            EXPECT_EQ(parseTextArray(stored.speed), parseTextArray(expected.speed)) << name;
        }
    }
    const auto results = readLabSpecimenResults(*connection_, groupId("SNKY-N1$28.mdb"));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2].number, 3);
    EXPECT_EQ(results[2].peak, "320.00");
    EXPECT_EQ(results[2].strength, "14.0");
    EXPECT_FALSE(readLabGroup(*connection_, 999999));
    EXPECT_TRUE(readLabSpecimenResults(*connection_, 999999).empty());
}

TEST_F(LabDatabaseTest, TheLabQueryListsTheGroupsOfEveryStationByDateAndByNumber) {
    writeConcreteGroup(station_, "N2", 3, "20240316");
    writeConcreteGroup(station_, R"(N1 "a,b" \ {c})", 3, "20240315");
    writeConcreteGroup(station_, "N3", 3, "20240420");
    station_.write("shangchuan/pz_set.ini", "[peizhi_set]\nsbmc=2000kN press\n");
    mirror().pass();
    TempStation other;
    writeConcreteGroup(other, "M1", 3, "20240317");
    PgConnection otherConnection(connectionString_);
    StationMirror(
        otherConnection, claimStation(otherConnection, readStationIdentity(other.folder())), other.folder(),
        [](const std::string&) {}, 0)
        .pass();
    std::filesystem::remove(station_ / "output/SNKY-N2$28.mdb");
    mirror().pass();

    LabGroupQuery query;
    query.method = "普通混凝土抗压";
    query.keys = {"试件编号", "试件日期", "no such key"};
    query.dateFrom = "2024-03-01";
    query.dateTo = "2024-03-31";
    std::vector<std::string> listed;
    for (const auto& row : queryLabGroups(*connection_, query)) {
        listed.push_back(row.values[0] + "|" + row.values[1] + "|" + row.values[2] + "|" + row.station);
    }
    const std::string otherKey = readStationIdentity(other.folder()).key;
    EXPECT_EQ(listed, (std::vector<std::string>{R"(N1 "a,b" \ {c}|20240315||2000kN press)",
                                                "M1|20240317||" + otherKey}));

    query.byDate = false;
    query.numberFrom = "N";
    query.numberTo = "N9";
    query.stationKey = readStationIdentity(station_.folder()).key;
    listed.clear();
    for (const auto& row : queryLabGroups(*connection_, query)) {
        listed.push_back(row.values[0]);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{R"(N1 "a,b" \ {c})", "N3"}));
}

} // namespace
} // namespace vamo::lab::testing
