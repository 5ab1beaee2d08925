// Who may do what in the lab database, against the real server over TLS (the test CA of lab-db.sh): each
// station's role writes only its own station's rows and none marked deleted, and only adds to its
// station's history; the reader's role writes nothing; a plain or unverified connection is refused, and
// the names the lab shows are the registered ones.

#include "history/group_hash.h"
#include "history/station_history.h"
#include "lab/lab_query.h"
#include "lab/lab_roles.h"
#include "lab/pg.h"
#include "tests/lab/lab_test_station.h"
#include "tools/labsync/station_identity.h"
#include "tools/labsync/station_mirror.h"

#include <gtest/gtest.h>

#include <functional>
#include <libpq-fe.h>
#include <optional>
#include <string>
#include <vector>

namespace vamo::lab::testing {
namespace {

using vamo::testing::LabServer;
using vamo::testing::TempStation;

// Two stations, north and south, each registered with a role of its own and mirrored through it once, and
// a reader.
class LabAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = LabServer::shared(LAB_DB_SCRIPT);
        if (server_ == nullptr) {
            GTEST_SKIP() << LabServer::skipReason();
        }
        database_ = "access_" + std::to_string(++counter_);
        administratorSetting_ = freshLabDatabase(*server_, database_);
        administrator_.emplace(administratorSetting_);
        northRole_ = "north_" + database_;
        southRole_ = "south_" + database_;
        north_ = roleConnection(*server_, database_, addLabStation(*administrator_, northRole_, false),
                                keys_.folder());
        south_ = roleConnection(*server_, database_, addLabStation(*administrator_, southRole_, false),
                                keys_.folder());
        reader_ = roleConnection(*server_, database_,
                                 addLabReader(*administrator_, "reader_" + database_, false), keys_.folder());
        northStation_.write("shangchuan/pz_set.ini", "[peizhi_set]\nsbmc=claims to be south\n");
        writeConcreteGroup(northStation_, "N1", 3);
        writeConcreteGroup(northStation_, "N2", 2);
        writeConcreteGroup(southStation_, "S1", 3);
        mirror(north_, northStation_);
        mirror(south_, southStation_);
    }

    static PassReport mirror(const std::string& connectionString, const TempStation& station) {
        PgConnection connection(connectionString);
        StationMirror mirror(
            connection, claimStation(connection, readStationIdentity(station.folder())), station.folder(),
            [](const std::string&) {}, 0);
        return mirror.pass();
    }
    std::string sql(const std::string& text) {
        std::string out = server_->query(database_, text);
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }
    std::string stationId(const std::string& role) {
        return sql("select id from stations where role_name = '" + role + "'");
    }
    // Everything of the records, to see that a refused statement changed nothing.
    std::string everything() {
        return sql(
            "select string_agg(t, ';' order by t) from (select format('%s', g) as t from groups g union all "
            "select format('%s', p) from specimens p union all select format('%s', c) from curves c "
            "union all select format('%s', s) from stations s) rows");
    }

    static inline int counter_ = 0;
    LabServer* server_ = nullptr;
    std::string database_;
    std::string administratorSetting_;
    std::optional<PgConnection> administrator_;
    std::string northRole_, southRole_;
    TempStation keys_; // the passfiles
    std::string north_, south_, reader_;
    TempStation northStation_, southStation_;
};

// What a statement did: "refused" (LabAccessRefused), "error: ..." (another error), else the rows it changed.
std::string outcome(PgConnection& connection, const std::string& statement) {
    try {
        return std::to_string(connection.exec(statement).affected());
    } catch (const LabAccessRefused&) {
        return "refused";
    } catch (const LabDatabaseError& error) {
        return std::string("error: ") + error.what();
    }
}

TEST_F(LabAccessTest, AStationsRoleWritesNeitherAnotherStationsRowsNorItsOwnDeletedOnesNorTheTables) {
    const std::string south = stationId(southRole_);
    const std::string northId = stationId(northRole_);
    // One of north's groups is marked deleted (its file went).
    std::filesystem::remove(northStation_ / "output/SNKY-N2$28.mdb");
    ASSERT_EQ(mirror(north_, northStation_).deleted, 1u);
    const std::string before = everything();

    PgConnection north(north_);
    struct Case {
        std::string statement;
        std::string expected; // "refused", or the rows changed
    };
    const std::string southGroups = "(select id from groups where station_id = " + south + ")";
    const std::string deletedGroup = "(select id from groups where deleted_at is not null)";
    const std::vector<Case> cases{
        // Another station's rows: not even seen, so not changed; deleting and emptying are refused.
        {"update groups set group_number = 'x' where station_id = " + south, "0"},
        {"update specimens set peak_text = 'x' where group_id in " + southGroups, "0"},
        {"update curves set press = '{}' where group_id in " + southGroups, "0"},
        {"update summary_rows set deleted_at = now() where station_id = " + south, "0"},
        {"update stations set unit_name = 'x' where id = " + south, "0"},
        {"delete from groups where station_id = " + south, "refused"},
        {"delete from specimens", "refused"},
        {"delete from curves", "refused"},
        {"delete from summary_rows", "refused"},
        {"delete from stations", "refused"},
        {"truncate groups cascade", "refused"},
        {"truncate specimens", "refused"},
        {"truncate summary_rows", "refused"},
        {"insert into groups (station_id, file_name, method, group_number, test_date_text, test_set_names, "
         "test_set_values, content_hash, file_size, file_modified_ns, file_changed_ns, file_device, "
         "file_inode, "
         "file_settled) values ("
             + south + ", 'x.mdb', 'm', 'n', '', '{}', '{}', '\\x00', 0, 0, 0, 0, 0, true)",
         "refused"},
        {"update groups set station_id = " + south + " where station_id = " + northId, "refused"},
        {"insert into stations (station_key, origin) values ('k', 'o')", "refused"},
        // Its own rows marked deleted stay as they are.
        {"update groups set deleted_at = null where station_id = " + northId + " and deleted_at is not null",
         "0"},
        {"update specimens set peak_text = 'x' where group_id in " + deletedGroup, "0"},
        {"insert into specimens (group_id, number, result_names, result_values, peak_text, strength_text) "
         "select id, 9, '{}', '{}', '', '' from groups where deleted_at is not null",
         "refused"},
        // Its own live rows: never deleted, the registered name and role never changed.
        {"delete from groups where station_id = " + northId, "refused"},
        {"update stations set name = 'renamed' where id = " + northId, "refused"},
        {"update stations set role_name = 'other' where id = " + northId, "refused"},
        {"update stations set station_key = 'another' where id = " + northId, "refused"},
        // The tables themselves.
        {"alter table groups add column x integer", "refused"},
        {"drop table curves", "refused"},
        {"create table planted (x integer)", "refused"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(north, c.statement), c.expected) << c.statement;
        ASSERT_TRUE(north.alive());
    }
    EXPECT_EQ(everything(), before);
    // What it may: its own live rows.
    EXPECT_EQ(outcome(north, "update groups set file_settled = false where station_id = " + northId
                                 + " and deleted_at is null"),
              "1");
}

TEST_F(LabAccessTest, AStationsRoleOnlyAddsToItsOwnStationsHistoryAndTheReaderWritesNoneOfIt) {
    // Both stations keep a history that adopted their groups; each mirrors it through its own role.
    const auto adopt = [](const TempStation& station, const std::vector<std::string>& names) {
        auto history = history::StationHistory::open(station.folder());
        for (const auto& name : names) {
            history.append({"", "站", std::string(history::kind::groupAdopted), name, "{}",
                            history::groupContentHash(station / ("output/" + name))});
        }
    };
    adopt(northStation_, {"SNKY-N1$28.mdb", "SNKY-N2$28.mdb"});
    adopt(southStation_, {"SNKY-S1$28.mdb"});
    ASSERT_EQ(mirror(north_, northStation_).historyEntries, 2u);
    ASSERT_EQ(mirror(south_, southStation_).historyEntries, 1u);
    const std::string south = stationId(southRole_);
    const std::string northId = stationId(northRole_);
    const std::string northGroup =
        sql("select id from groups where station_id = " + northId + " and file_name = 'SNKY-N1$28.mdb'");
    const std::string southGroup = sql("select id from groups where station_id = " + south);
    const auto entry = [](const std::string& station, const std::string& seq, const std::string& extra = "") {
        return "insert into history_entries (station_id, seq, time, user_name, station, kind, subject, "
               "detail, "
               "content_hash, previous_hash, entry_hash"
               + std::string(extra.empty() ? "" : ", mirrored_at") + ") values (" + station + ", " + seq
               + ", '', '', '', 'log-on', '', '{}', '', '', ''" + (extra.empty() ? "" : ", " + extra) + ")";
    };
    const auto finding = [](const std::string& station, const std::string& group) {
        return "insert into history_findings (station_id, kind, file_name, group_id, evidence, detail) "
               "values ("
               + station + ", 'group-changed', 'SNKY-N1$28.mdb', " + group + ", 'e', 'd')";
    };
    const auto history = [&] {
        return sql("select string_agg(t, ';' order by t) from (select format('%s', e) as t from "
                   "history_entries e union all select format('%s', f) from history_findings f union all "
                   "select format('%s', g) from groups g) rows");
    };
    const std::string before = history();

    PgConnection north(north_);
    PgConnection reader(reader_);
    struct Case {
        PgConnection* connection;
        std::string statement;
    };
    const std::vector<Case> refused{
        // Another station's history: neither entries nor findings, nor a finding about its group.
        {&north, entry(south, "99")},
        {&north, finding(south, "null")},
        {&north, finding(northId, southGroup)},
        // Its own: added only, at the server's time, never changed or removed.
        {&north, entry(northId, "99", "'2000-01-01'")},
        {&north, "update history_entries set user_name = 'x' where station_id = " + northId},
        {&north, "delete from history_entries where station_id = " + northId},
        {&north, "truncate history_entries"},
        {&north, "update history_findings set detail = 'x'"},
        {&north, "delete from history_findings"},
        {&north, "truncate history_findings"},
        // The reader writes none of it.
        {&reader, entry(northId, "99")},
        {&reader, finding(northId, "null")},
        {&reader, "update history_entries set user_name = 'x'"},
        {&reader, "delete from history_entries"},
        {&reader, "update history_findings set detail = 'x'"},
        {&reader, "delete from history_findings"},
        {&reader, "truncate history_entries"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(outcome(*c.connection, c.statement), "refused") << c.statement;
        ASSERT_TRUE(c.connection->alive());
    }
    EXPECT_EQ(history(), before);
    // The reader sees every station's history, a station's role its own only.
    EXPECT_EQ(reader.exec("select count(*) from history_entries").text(0, 0), "3");
    EXPECT_EQ(north.exec("select count(*) from history_entries").text(0, 0), "2");
    EXPECT_EQ(north.exec("select count(*) from history_entries where station_id = " + south).text(0, 0), "0");

    // What it may: add its own entries and findings, and mark its own live group deleted with who and why,
    // once; a group marked deleted, or another station's, stays as it is.
    EXPECT_EQ(outcome(north, entry(northId, "99")), "1");
    EXPECT_EQ(outcome(north, finding(northId, northGroup)), "1");
    const std::string markDeleted =
        "update groups set deleted_at = now(), deleted_by = '王五', deleted_reason = '编号录错了', "
        "deleted_seq = 1 where id = ";
    EXPECT_EQ(outcome(north, markDeleted + northGroup), "1");
    EXPECT_EQ(outcome(north, markDeleted + northGroup), "0");
    EXPECT_EQ(
        outcome(north, "update groups set deleted_by = 'x', deleted_reason = 'x' where id = " + northGroup),
        "0");
    EXPECT_EQ(outcome(north, markDeleted + southGroup), "0");
    EXPECT_EQ(sql("select deleted_by, deleted_reason, deleted_seq from groups where id = " + northGroup),
              "王五|编号录错了|1");
    EXPECT_EQ(sql("select deleted_at is null from groups where id = " + southGroup), "t");
}

TEST_F(LabAccessTest, AMirrorAimedAtAnotherStationIsRefusedByTheServerAndSaysSo) {
    const std::string before = everything();
    PgConnection north(north_);
    writeConcreteGroup(northStation_, "N3", 3);
    // As if north's labsync took south's station: every write is refused, nothing is changed.
    StationMirror aimed(
        north, std::stoll(stationId(southRole_)), northStation_.folder(), [](const std::string&) {}, 0);
    try {
        aimed.pass();
        FAIL() << "the pass went through";
    } catch (const LabAccessRefused& refused) {
        const std::string message = refused.what();
        EXPECT_NE(message.find("refused this to role " + northRole_), std::string::npos) << message;
        EXPECT_NE(message.find("writes only its own station's rows"), std::string::npos) << message;
    }
    EXPECT_EQ(everything(), before);
}

TEST_F(LabAccessTest, TheReadersRoleReadsEveryStationAndWritesNothing) {
    PgConnection reader(reader_);
    // The names the lab shows are the registered ones, not what a station calls itself.
    std::vector<std::string> names;
    for (const auto& station : queryLabStations(reader)) {
        names.push_back(station.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{northRole_, southRole_}));
    LabGroupQuery query;
    query.method = "普通混凝土抗压";
    query.keys = {"试件编号"};
    query.dateFrom = "2024-01-01";
    query.dateTo = "2024-12-31";
    EXPECT_EQ(queryLabGroups(reader, query).size(), 3u);

    const std::string before = everything();
    for (const std::string statement :
         {"update groups set group_number = 'x'", "update stations set name = 'x'", "delete from groups",
          "delete from specimens", "truncate curves",
          "insert into stations (station_key, origin) values ('k', 'o')",
          "insert into summary_rows (station_id, row_id, column_names, column_values) values (1, 1, '{}', "
          "'{}')",
          "create table planted (x integer)"}) {
        EXPECT_EQ(outcome(reader, statement), "refused") << statement;
    }
    EXPECT_EQ(everything(), before);
    // Nor may it mirror a station.
    EXPECT_THROW(claimStation(reader, readStationIdentity(northStation_.folder())), LabAccessRefused);
}

TEST_F(LabAccessTest, APlainOrUnverifiedConnectionIsRefused) {
    // The server: TCP without TLS is rejected (libpq's own connection, which labsync never makes).
    const std::string plain = "host=127.0.0.1 port=" + server_->port() + " dbname=" + database_
                              + " user=" + northRole_ + " sslmode=disable connect_timeout=10";
    PGconn* raw = PQconnectdb(plain.c_str());
    EXPECT_NE(PQstatus(raw), CONNECTION_OK);
    EXPECT_NE(std::string(PQerrorMessage(raw)).find("no encryption"), std::string::npos)
        << PQerrorMessage(raw);
    PQfinish(raw);

    // labsync's connection: a certificate that the CA did not sign, or that names another host.
    TempStation elsewhere;
    elsewhere.write("other-ca.crt", "not a certificate\n");
    const std::string passfile = north_.substr(north_.find(" passfile="));
    const std::string base =
        "port=" + server_->port() + " dbname=" + database_ + " user=" + northRole_ + passfile;
    struct Case {
        std::string setting;
        const char* message;
    };
    const std::vector<Case> cases{
        {"host=127.0.0.1 " + base + " sslmode=verify-full sslrootcert='"
             + (elsewhere / "other-ca.crt").string() + "'",
         "sslrootcert=PATH"},
        {"host=127.0.0.1 " + base + " sslmode=verify-full sslrootcert='" + (elsewhere / "none.crt").string()
             + "'",
         "sslrootcert=PATH"},
        {"host=labserver hostaddr=127.0.0.1 " + base + " sslmode=verify-full sslrootcert='"
             + (server_->folder() / "tls/ca.crt").string() + "'",
         "must name the host"},
        {"host=127.0.0.1 " + base + " sslmode=require", "sslmode=verify-full"},
        {"host=127.0.0.1 " + base, "sslmode=verify-full"},
    };
    for (const Case& c : cases) {
        try {
            PgConnection connection(c.setting);
            ADD_FAILURE() << "connected: " << c.setting;
        } catch (const LabDatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find("passfile"), std::string::npos) << error.what();
        }
    }
    // The role's own setting is TLS with the server verified.
    PgConnection north(north_);
    EXPECT_EQ(north.exec("select ssl from pg_stat_ssl where pid = pg_backend_pid()").text(0, 0), "t");
}

TEST_F(LabAccessTest, AStationsRoleServesOneStationFolderOnly) {
    // A second folder on north's role (another key): refused, nothing written.
    TempStation second;
    writeConcreteGroup(second, "X1", 3);
    const std::string before = everything();
    PgConnection north(north_);
    try {
        claimStation(north, readStationIdentity(second.folder()));
        FAIL() << "a second folder took north's role";
    } catch (const StationConflict& conflict) {
        EXPECT_NE(std::string(conflict.what()).find("--add-station"), std::string::npos) << conflict.what();
    }
    // A role that is no station's is told how to get one.
    const auto issued = addLabReader(*administrator_, "nobody_" + database_, false);
    PgConnection nobody(roleConnection(*server_, database_, issued, keys_.folder()));
    try {
        claimStation(nobody, readStationIdentity(second.folder()));
        FAIL() << "a reader registered a station";
    } catch (const LabAccessRefused& refused) {
        EXPECT_NE(std::string(refused.what()).find("labsync --add-station"), std::string::npos)
            << refused.what();
    }
    EXPECT_EQ(everything(), before);
}

TEST_F(LabAccessTest, AddingARoleRefusesTakenAndUnfitNamesAndAdoptsAStationMirroredByItsKey) {
    for (const std::string& name :
         {northRole_, std::string("postgres"), std::string("vamo_lab_owner"), std::string("North"),
          std::string("pg_x"), std::string("a b"), std::string("")}) {
        EXPECT_THROW(addLabStation(*administrator_, name, false), LabDatabaseError) << name;
    }
    // A station that an administrative connection mirrored by its key keeps its records under a role.
    TempStation old;
    old.write("shangchuan/pz_set.ini", "[peizhi_set]\nsbmc=old press\n");
    writeConcreteGroup(old, "O1", 3);
    mirror(administratorSetting_, old);
    const std::string key = readStationIdentity(old.folder()).key;
    const std::string id = sql("select id from stations where station_key = '" + key + "'");
    EXPECT_THROW(addLabStation(*administrator_, "old_" + database_, false, "no such key"), LabDatabaseError);
    const auto issued = addLabStation(*administrator_, "old_" + database_, false, key);
    EXPECT_EQ(mirror(roleConnection(*server_, database_, issued, keys_.folder()), old).written, 0u);
    EXPECT_EQ(sql("select id, name from stations where role_name = 'old_" + database_ + "'"),
              id + "|old_" + database_);
    EXPECT_EQ(sql("select count(*) from groups where station_id = " + id), "1");
    // A role with a client certificate has no password.
    const auto withCertificate = addLabReader(*administrator_, "cert_" + database_, true);
    EXPECT_EQ(withCertificate.password, "");
    EXPECT_EQ(sql("select rolpassword is null from pg_authid where rolname = 'cert_" + database_ + "'"), "t");
}

} // namespace
} // namespace vamo::lab::testing
