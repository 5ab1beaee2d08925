// The station history in the lab database: labsync mirrors it with the groups, checks every chain and
// every group file against it, and records what it finds; the lab's copies stay as they were mirrored.
// Station folders and their histories are made with the history library, as the program makes them.

#include "history/detail_json.h"
#include "history/field_hash.h"
#include "history/group_hash.h"
#include "history/station_check.h"
#include "history/station_history.h"
#include "history/station_start.h"
#include "lab/lab_history.h"
#include "lab/lab_query.h"
#include "storage/database.h"
#include "storage/transaction.h"
#include "tests/history/history_fixture.h"
#include "tests/lab/lab_test_station.h"
#include "tests/tools/tool_process.h"
#include "tools/labsync/history_mirror.h"
#include "tools/labsync/station_identity.h"
#include "tools/labsync/station_mirror.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vamo::lab::testing {
namespace {

using namespace std::chrono_literals;
using vamo::testing::HistoryStation;
using vamo::testing::LabServer;

// Every entry of the station's history as it is now.
std::vector<history::Entry> stationEntries(const HistoryStation& station) {
    return history::StationHistory::open(station.folder()).entriesFrom(1);
}

// Writes the history anew with `entries`, as someone with the file and the hash function could.
void rewriteHistory(const HistoryStation& station, const std::vector<history::Entry>& entries) {
    auto database = storage::Database::open(history::historyFile(station.folder()).string());
    storage::Transaction transaction(database);
    database.execute("delete from history");
    for (const auto& entry : entries) {
        database.execute("insert into history(seq,time,user,station,kind,subject,detail,content_hash,"
                         "previous_hash,entry_hash) values(?,?,?,?,?,?,?,?,?,?)",
                         {std::to_string(entry.seq), entry.time, entry.user, entry.station, entry.kind,
                          entry.subject, entry.detail, entry.contentHash, entry.previousHash,
                          entry.entryHash});
    }
    transaction.commit();
}

// The entries renumbered from 1 and chained again: a history whose own chain is whole.
std::vector<history::Entry> rechained(std::vector<history::Entry> entries) {
    std::string previous(history::kNoHash);
    std::int64_t seq = 0;
    for (auto& entry : entries) {
        entry.seq = ++seq;
        entry.previousHash = previous;
        entry.entryHash = history::entryHash(entry);
        previous = entry.entryHash;
    }
    return entries;
}

// Deletes a group as the record browser does: its group-deleted entry, then the file moved to the
// deleted records' folder.
void deleteWithTheProgram(const HistoryStation& station, const std::string& name, const std::string& user,
                          const std::string& reason) {
    const std::string folder = history::deletedFolderFor("2024-05-01");
    history::StationHistory::open(station.folder())
        .append({user, "站", std::string(history::kind::groupDeleted), name,
                 history::DetailJson().text("reason", reason).text(history::kDeletedFolderKey, folder).json(),
                 history::groupContentHash(station.file(name))});
    std::filesystem::create_directories(station.output() / folder);
    std::filesystem::rename(station.file(name), station.output() / folder / name);
}

// Records the store of specimen `specimen` into the group file `name` as it is now.
void recordStore(const HistoryStation& station, const std::string& name, int specimen) {
    auto database = storage::Database::open(station.file(name).string());
    const auto digest = history::digestGroup(database);
    history::StationHistory::open(station.folder())
        .append({"张工", "站", std::string(history::kind::specimenStored), name,
                 "{\"specimen\":" + std::to_string(specimen) + ",\"specimen_hash\":\""
                     + digest.specimen(specimen)->hash + "\"}",
                 digest.contentHash});
}

// Writes a group file `name` with `specimens` and records the store of its last specimen.
void storeWithTheProgram(const HistoryStation& station, const std::string& name, int specimens) {
    const auto path = station.file(name);
    std::filesystem::remove(path);
    vamo::testing::writeGroupFile(path, vamo::testing::groupKeys("普通混凝土抗压", name),
                                  vamo::testing::specimensWithPeaks(specimens));
    recordStore(station, name, specimens);
}

std::string textOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whom labsync mirrors as: the server's superuser on its socket (a lab without roles), or a station's own
// role over TLS, which the server's row-level security holds to its station.
enum class MirrorRole { superuser, station };

// A station with a history, a lab database of its own, and labsync's mirror of the one into the other.
class HistoryLab {
public:
    HistoryLab(LabServer& server, std::string database, MirrorRole role)
        : server_(server),
          database_(std::move(database)),
          administratorSetting_(freshLabDatabase(server_, database_)),
          administrator_(administratorSetting_),
          connectionString_(role == MirrorRole::station
                                ? roleConnection(server_, database_,
                                                 addLabStation(administrator_, "press_" + database_, false),
                                                 passfiles_.folder())
                                : administratorSetting_),
          connection_(connectionString_) {}

    HistoryStation station;
    std::vector<std::string> reports;

    // The connection labsync mirrors through, and its setting.
    PgConnection& connection() { return connection_; }
    const std::string& connectionString() const { return connectionString_; }
    // The lab's administrator (the server's superuser).
    PgConnection& administrator() { return administrator_; }
    long long stationId() {
        if (stationId_ == 0) {
            stationId_ = claimStation(connection_, readStationIdentity(station.folder()));
        }
        return stationId_;
    }
    StationMirror& mirror() {
        if (!mirror_) {
            mirror_.emplace(
                connection_, stationId(), station.folder(),
                [this](const std::string& message) { reports.push_back(message); }, 0);
        }
        return *mirror_;
    }
    // A labsync started again: it knows only what the lab database holds.
    void restartMirror() { mirror_.reset(); }

    std::string sql(const std::string& text) {
        std::string out = server_.query(database_, text);
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }
    long long liveGroupId(const std::string& fileName) {
        return connection_
            .exec("select id from groups where file_name = $1 and deleted_at is null", {fileName})
            .integer(0, 0);
    }
    // The lab's copy of every entry, all its fields.
    std::string labEntries() {
        return sql(
            "select seq, time, user_name, station, kind, subject, detail, content_hash, previous_hash, "
            "entry_hash, mirrored_at from history_entries order by seq");
    }
    std::string findings() {
        return sql("select kind, seq, last_seq, file_name from history_findings order by id");
    }
    bool reported(const std::string& text) const {
        return std::any_of(reports.begin(), reports.end(),
                           [&](const std::string& report) { return report.find(text) != std::string::npos; });
    }
    std::string allReports() const {
        std::string text;
        for (const auto& report : reports) {
            text += report + "\n";
        }
        return text;
    }

private:
    LabServer& server_;
    std::string database_;
    vamo::testing::TempStation passfiles_;
    std::string administratorSetting_;
    PgConnection administrator_;
    std::string connectionString_;
    PgConnection connection_;
    long long stationId_ = 0;
    std::optional<StationMirror> mirror_;
};

// Every case twice: mirrored by the superuser and by the station's role.
class LabHistoryTest : public ::testing::TestWithParam<MirrorRole> {
protected:
    void SetUp() override {
        server_ = LabServer::shared(LAB_DB_SCRIPT);
        if (server_ == nullptr) {
            GTEST_SKIP() << LabServer::skipReason();
        }
    }
    std::unique_ptr<HistoryLab> newLab() {
        return std::make_unique<HistoryLab>(*server_, "history_" + std::to_string(++counter_), GetParam());
    }

    static inline int counter_ = 0;
    LabServer* server_ = nullptr;
};

std::string roleName(const ::testing::TestParamInfo<MirrorRole>& role) {
    return role.param == MirrorRole::station ? "StationRole" : "Superuser";
}

INSTANTIATE_TEST_SUITE_P(MirroredBy, LabHistoryTest,
                         ::testing::Values(MirrorRole::superuser, MirrorRole::station), roleName);

TEST_P(LabHistoryTest, EntriesAreMirroredWithTheGroupsAndKeptAsFirstRead) {
    auto lab = newLab();
    lab->station.recordGroup("SNKY-A1$28.mdb", 3);
    lab->station.recordGroup("SNKY-A2$28.mdb", 2);
    const auto historyFile = history::historyFile(lab->station.folder());
    const auto untouched = platform::regularFileIdentity(historyFile);
    const auto first = lab->mirror().pass();
    EXPECT_EQ(first.written, 2u);
    EXPECT_EQ(first.historyEntries, 7u);
    EXPECT_EQ(first.findings, 0u);

    // Every field as the station holds it; the group rows carry the content hash the history recorded.
    const auto history = history::StationHistory::open(lab->station.folder());
    EXPECT_EQ(lab::groupHistory(lab->connection(), lab->liveGroupId("SNKY-A1$28.mdb")),
              history.entriesFor("SNKY-A1$28.mdb"));
    EXPECT_EQ(lab::groupHistory(lab->connection(), readStationIdentity(lab->station.folder()).key,
                                "SNKY-A2$28.mdb"),
              history.entriesFor("SNKY-A2$28.mdb"));
    EXPECT_EQ(lab->sql("select history_hash from groups where file_name = 'SNKY-A1$28.mdb'"),
              history::groupContentHash(lab->station.file("SNKY-A1$28.mdb")));
    EXPECT_TRUE(lab::groupHistory(lab->connection(), 999999).empty());

    // Nothing new: nothing read again, nothing written; the history was only read.
    const std::string before = lab->labEntries();
    EXPECT_FALSE(lab->mirror().pass().changedAnything());
    EXPECT_EQ(platform::regularFileIdentity(historyFile), untouched);

    // The station goes on: new entries and the content they record arrive together.
    storeWithTheProgram(lab->station, "SNKY-A2$28.mdb", 3);
    lab->station.recordGroup("SNKY-A3$28.mdb", 1);
    const auto next = lab->mirror().pass();
    EXPECT_EQ(next.historyEntries, 3u);
    EXPECT_EQ(next.written, 2u);
    EXPECT_EQ(lab->sql("select tested_count, (select count(*) from specimens where group_id = groups.id) "
                       "from groups where file_name = 'SNKY-A2$28.mdb'"),
              "3|3");
    EXPECT_EQ(lab->labEntries().substr(0, before.size()), before);
    EXPECT_EQ(lab->findings(), "");
    EXPECT_TRUE(lab->reports.empty()) << lab->allReports();

    // The lab's copies cannot be changed or removed, not by the mirror's role, not even by the
    // database's owner.
    for (const char* statement : {"update history_entries set user_name = 'x'", "delete from history_entries",
                                  "truncate history_entries"}) {
        EXPECT_THROW(lab->connection().exec(statement), LabDatabaseError) << statement;
        EXPECT_THROW(lab->administrator().exec(statement), LabDatabaseError) << statement;
    }
    EXPECT_EQ(lab->sql("select count(*) from history_entries"), "10");
}

TEST_P(LabHistoryTest, AnEntryRemovedInsertedOrEditedAfterMirroringIsAFindingAndTheCopyStays) {
    struct Case {
        const char* name;
        std::function<void(const HistoryStation&)> tamper;
        std::string findings; // kind|seq|last_seq|file_name, one line each
    };
    const Case cases[] = {
        {"an entry removed",
         [](const HistoryStation& station) { station.editHistory("delete from history where seq = 3"); },
         "gap|3|3|"},
        {"the last entries removed",
         [](const HistoryStation& station) { station.editHistory("delete from history where seq > 5"); },
         "gap|6|7|"},
        {"an entry edited",
         [](const HistoryStation& station) {
             station.editHistory("update history set user = '李四' where seq = 2");
         },
         "entry-changed|2|2|"},
        {"an entry edited and its hash made again",
         [](const HistoryStation& station) {
             auto entries = stationEntries(station);
             entries[3].detail = "{\"specimen\":3,\"peak\":\"999.00\"}";
             entries[3].entryHash = history::entryHash(entries[3]);
             rewriteHistory(station, entries);
         },
         "entry-changed|4|4|\nbroken-link|5|5|"},
        {"an entry inserted and the whole chain made again",
         [](const HistoryStation& station) {
             auto entries = stationEntries(station);
             history::Entry forged = entries[1];
             forged.kind = std::string(history::kind::specimenKept);
             forged.detail = "{\"reason\":\"\"}";
             entries.insert(entries.begin() + 2, forged);
             rewriteHistory(station, rechained(entries));
         },
         // The old entries 3-7 are 4-8 now; 8 is new to the lab and does not follow its entry 7.
         "entry-changed|3|7|\nbroken-link|8|8|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto lab = newLab();
        lab->station.recordGroup("SNKY-T1$28.mdb", 3);
        lab->station.recordGroup("SNKY-T2$28.mdb", 2);
        ASSERT_EQ(lab->mirror().pass().historyEntries, 7u);
        const std::string mirrored = lab->labEntries();
        const std::string groups = lab->sql("select id, content_hash, history_hash from groups order by id");

        c.tamper(lab->station);
        const auto report = lab->mirror().pass();
        EXPECT_EQ(lab->findings(), c.findings);
        EXPECT_EQ(report.findings,
                  static_cast<std::size_t>(std::count(c.findings.begin(), c.findings.end(), '\n') + 1));
        EXPECT_EQ(lab->labEntries().substr(0, mirrored.size()), mirrored) << "the mirrored copies stay";
        EXPECT_EQ(lab->sql("select id, content_hash, history_hash from groups order by id"), groups);
        EXPECT_TRUE(lab->reported("history finding: ")) << lab->allReports();

        // Recorded once: later passes, and a labsync started again, add nothing.
        lab->reports.clear();
        lab->mirror().pass();
        lab->restartMirror();
        lab->mirror().pass();
        EXPECT_EQ(lab->findings(), c.findings);
        EXPECT_TRUE(lab->reports.empty()) << lab->allReports();
    }
}

TEST_P(LabHistoryTest, AnEntryMissingAtTheFirstPassAndBackLaterIsMirroredAndRecorded) {
    auto lab = newLab();
    lab->station.recordGroup("SNKY-B1$28.mdb", 3);
    const auto entries = stationEntries(lab->station);
    lab->station.editHistory("delete from history where seq = 3");
    lab->mirror().pass();
    EXPECT_EQ(lab->findings(), "gap|3|3|");
    EXPECT_EQ(lab->sql("select string_agg(seq::text, ',' order by seq) from history_entries"), "1,2,4");

    rewriteHistory(lab->station, entries);
    EXPECT_EQ(lab->mirror().pass().historyEntries, 1u);
    EXPECT_EQ(lab->findings(), "gap|3|3|\nentry-changed|3|3|");
    EXPECT_EQ(lab->sql("select string_agg(seq::text, ',' order by seq) from history_entries"), "1,2,3,4");
}

TEST_P(LabHistoryTest, AGroupEditedOutsideIsAFindingAndTheLabKeepsItsEarlierContent) {
    auto lab = newLab();
    lab->station.recordGroup("SNKY-G1$28.mdb", 3);
    lab->station.recordGroup("SNKY-G2$28.mdb", 1);
    lab->mirror().pass();
    const std::string mirrored =
        lab->sql("select g.id, g.content_hash, g.history_hash, s.number, s.peak_text, s.result_values "
                 "from groups g join specimens s on s.group_id = g.id order by g.id, s.number");

    lab->station.editOutside("SNKY-G1$28.mdb", "update result2 set str='399.00' where result_name='峰值'");
    const auto report = lab->mirror().pass();
    EXPECT_EQ(report.refused, 1u);
    EXPECT_EQ(report.written + report.touched, 0u);
    EXPECT_EQ(lab->findings(), "group-changed|4|4|SNKY-G1$28.mdb");
    const auto found = lab::groupFindings(lab->connection(), lab->liveGroupId("SNKY-G1$28.mdb"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, "group-changed");
    EXPECT_EQ(found[0].fileName, "SNKY-G1$28.mdb");
    // The station by the name the lab shows it (its registered one, when a role mirrors it).
    const auto stations = lab::queryLabStations(lab->connection());
    ASSERT_EQ(stations.size(), 1u);
    EXPECT_EQ(found[0].station, stations[0].name);
    if (GetParam() == MirrorRole::station) {
        EXPECT_EQ(found[0].station, lab->sql("select name from stations"));
    }
    EXPECT_NE(found[0].detail.find("specimen 2"), std::string::npos) << found[0].detail;
    EXPECT_NE(found[0].detail.find("keeps the content it mirrored before"), std::string::npos)
        << found[0].detail;
    EXPECT_TRUE(lab::groupFindings(lab->connection(), lab->liveGroupId("SNKY-G2$28.mdb")).empty());
    EXPECT_EQ(lab::stationFindings(lab->connection(), readStationIdentity(lab->station.folder()).key).size(),
              1u);
    EXPECT_TRUE(lab->reported("SNKY-G1$28.mdb: changed outside the program (specimen 2)"))
        << lab->allReports();
    const std::string kept =
        lab->sql("select g.id, g.content_hash, g.history_hash, s.number, s.peak_text, s.result_values "
                 "from groups g join specimens s on s.group_id = g.id order by g.id, s.number");
    EXPECT_EQ(kept, mirrored);

    // The file is not read again until it changes; a labsync started again finds it once more but records
    // nothing new.
    lab->reports.clear();
    EXPECT_FALSE(lab->mirror().pass().changedAnything());
    lab->restartMirror();
    EXPECT_EQ(lab->mirror().pass().refused, 1u);
    EXPECT_TRUE(lab->reports.empty()) << lab->allReports();

    // Put back as the history recorded it: the same content as mirrored, nothing rewritten.
    lab->station.editOutside("SNKY-G1$28.mdb", "update result2 set str='310.00' where result_name='峰值'");
    const auto back = lab->mirror().pass();
    EXPECT_EQ(back.refused + back.written, 0u);
    EXPECT_EQ(back.touched, 1u);
    EXPECT_EQ(lab->sql("select g.id, g.content_hash, g.history_hash, s.number, s.peak_text, s.result_values "
                       "from groups g join specimens s on s.group_id = g.id order by g.id, s.number"),
              mirrored);
    EXPECT_EQ(lab->sql("select count(*) from history_findings"), "1");

    // Changed outside again and continued by the program, whose entry records the content as it found it:
    // the lab keeps the group as it mirrored it (out of the lists), the continued one is a group of its own.
    const long long keptId = lab->liveGroupId("SNKY-G1$28.mdb");
    const auto path = lab->station.file("SNKY-G1$28.mdb");
    std::filesystem::remove(path);
    vamo::testing::writeGroupFile(path, vamo::testing::groupKeys("普通混凝土抗压", "SNKY-G1$28.mdb"),
                                  vamo::testing::specimensWithPeaks(4));
    lab->station.editOutside("SNKY-G1$28.mdb", "update result2 set str='399.00' where result_name='峰值'");
    recordStore(lab->station, "SNKY-G1$28.mdb", 4);
    EXPECT_EQ(lab->mirror().pass().written, 1u);
    EXPECT_EQ(lab->sql("select g.id = " + std::to_string(keptId)
                       + ", g.deleted_at is not null, g.deleted_reason like 'kept as mirrored before%', "
                         "(select count(*) from specimens where group_id = g.id), s.peak_text from groups g "
                         "join specimens s on s.group_id = g.id "
                         "where g.file_name = 'SNKY-G1$28.mdb' and s.number = 2 order by g.id"),
              "t|t|t|3|310.00\nf|f||4|399.00");
}

TEST_P(LabHistoryTest,
       AGroupDeletedWithTheProgramIsMarkedDeletedWithItsHistoryAndOneDeletedOutsideIsAFinding) {
    auto lab = newLab();
    lab->station.recordGroup("SNKY-D1$28.mdb", 2);
    lab->station.recordGroup("SNKY-D2$28.mdb", 1);
    lab->mirror().pass();
    const long long deletedId = lab->liveGroupId("SNKY-D1$28.mdb");

    deleteWithTheProgram(lab->station, "SNKY-D1$28.mdb", "王五", "编号录错了");
    EXPECT_EQ(lab->mirror().pass().deleted, 1u);
    EXPECT_EQ(lab->sql("select deleted_at is not null, deleted_by, deleted_reason, deleted_seq, "
                       "(select count(*) from specimens where group_id = groups.id) from groups where id = "
                       + std::to_string(deletedId)),
              "t|王五|编号录错了|6|2");
    auto deletedHistory = lab::groupHistory(lab->connection(), deletedId);
    ASSERT_EQ(deletedHistory.size(), 4u);
    EXPECT_EQ(deletedHistory.back().kind, history::kind::groupDeleted);
    EXPECT_EQ(deletedHistory.back().user, "王五");
    EXPECT_EQ(lab->findings(), "");

    // The file name used again for a new group: a group of its own, the deleted one stays as it was.
    lab->station.recordGroup("SNKY-D1$28.mdb", 1);
    EXPECT_EQ(lab->mirror().pass().written, 1u);
    const long long newId = lab->liveGroupId("SNKY-D1$28.mdb");
    EXPECT_NE(newId, deletedId);
    EXPECT_EQ(lab->sql("select id, deleted_by, (select count(*) from specimens where group_id = groups.id) "
                       "from groups where file_name = 'SNKY-D1$28.mdb' order by id"),
              std::to_string(deletedId) + "|王五|2\n" + std::to_string(newId) + "||1");
    EXPECT_EQ(lab::groupHistory(lab->connection(), deletedId), deletedHistory);
    const auto newHistory = lab::groupHistory(lab->connection(), newId);
    ASSERT_EQ(newHistory.size(), 2u);
    EXPECT_EQ(newHistory.front().kind, history::kind::groupCreated);
    EXPECT_EQ(newHistory.front().seq, 7);
    EXPECT_EQ(lab::groupHistory(lab->connection(), readStationIdentity(lab->station.folder()).key,
                                "SNKY-D1$28.mdb"),
              newHistory);

    // Deleted and its name used again between two passes: the same as when the mirror saw it gone.
    lab->station.recordGroup("SNKY-D3$28.mdb", 2);
    lab->mirror().pass();
    const long long replacedId = lab->liveGroupId("SNKY-D3$28.mdb");
    deleteWithTheProgram(lab->station, "SNKY-D3$28.mdb", "赵六", "试件编号重复");
    lab->station.recordGroup("SNKY-D3$28.mdb", 1);
    EXPECT_EQ(lab->mirror().pass().written, 1u);
    EXPECT_EQ(lab->sql("select id = " + std::to_string(replacedId)
                       + ", deleted_by, deleted_reason, deleted_seq, "
                         "(select count(*) from specimens where group_id = groups.id) "
                         "from groups where file_name = 'SNKY-D3$28.mdb' order by id"),
              "t|赵六|试件编号重复|12|2\nf||||1");
    EXPECT_EQ(lab::groupHistory(lab->connection(), replacedId).back().kind, history::kind::groupDeleted);

    // Removed without the program: marked deleted all the same, and a finding.
    std::filesystem::remove(lab->station.file("SNKY-D2$28.mdb"));
    EXPECT_EQ(lab->mirror().pass().deleted, 1u);
    EXPECT_EQ(lab->findings(), "group-deleted-outside|5|5|SNKY-D2$28.mdb");
    EXPECT_EQ(lab->sql("select deleted_at is not null, deleted_by is null, "
                       "(select count(*) from specimens where group_id = groups.id) "
                       "from groups where file_name = 'SNKY-D2$28.mdb'"),
              "t|t|1");
    EXPECT_TRUE(lab->reported("SNKY-D2$28.mdb: removed from the output folder without a group-deleted entry"))
        << lab->allReports();
}

TEST_P(LabHistoryTest, AHistoryThatCannotBeReadIsReportedOnceAndChangedGroupsWaitForIt) {
    auto lab = newLab();
    lab->station.recordGroup("SNKY-W1$28.mdb", 1);
    lab->mirror().pass();
    storeWithTheProgram(lab->station, "SNKY-W1$28.mdb", 2);
    const auto historyFile = history::historyFile(lab->station.folder());
    const auto kept = lab->station.folder() / "history.kept";
    std::filesystem::copy_file(historyFile, kept);
    {
        std::ofstream damaged(historyFile, std::ios::binary | std::ios::trunc);
        damaged << std::string(4096, 'x');
    }
    for (int pass = 0; pass < 2; ++pass) {
        const auto report = lab->mirror().pass();
        EXPECT_EQ(report.written + report.touched + report.findings, 0u);
    }
    ASSERT_EQ(lab->reports.size(), 1u) << lab->allReports();
    EXPECT_NE(lab->reports[0].find("cannot read the station's history"), std::string::npos)
        << lab->reports[0];
    EXPECT_EQ(lab->sql("select count(*) from specimens"), "1");

    std::filesystem::rename(kept, historyFile);
    const auto repaired = lab->mirror().pass();
    EXPECT_EQ(repaired.historyEntries, 1u);
    EXPECT_EQ(repaired.written, 1u);
    EXPECT_EQ(lab->sql("select count(*) from specimens"), "2");
    EXPECT_EQ(lab->findings(), "");
}

TEST_P(LabHistoryTest, AGroupWhoseLastChangeWaitsForItsEntryWaitsWithoutAFinding) {
    auto lab = newLab();
    const std::string name = "SNKY-P1$28.mdb";
    lab->station.recordGroup(name, 1);
    lab->mirror().pass();
    const std::string mirrored = lab->sql("select peak_text from specimens");
    {
        // Stored, and the program ended before it appended the entry.
        auto history = history::StationHistory::open(lab->station.folder());
        auto group = storage::Database::open(lab->station.file(name).string());
        HistoryStation::changeGroup(history, group, name,
                                    "update result1 set str='401.00' where result_name='峰值'", "{}", false);
    }
    const auto waiting = lab->mirror().pass();
    EXPECT_EQ(waiting.written + waiting.findings, 0u);
    EXPECT_EQ(lab->sql("select peak_text from specimens"), mirrored);

    // The station's next start appends it: mirrored with its entry, nothing found wrong.
    history::startStationHistory(lab->station.folder(), "test");
    const auto appended = lab->mirror().pass();
    EXPECT_EQ(appended.historyEntries, 1u);
    EXPECT_EQ(appended.written, 1u);
    EXPECT_EQ(lab->sql("select peak_text from specimens"), "401.00");
    EXPECT_EQ(lab->findings(), "");
    EXPECT_TRUE(lab->reports.empty()) << lab->allReports();
}

TEST_P(LabHistoryTest, AHistoryWhoseEntriesTheServerRefusesIsReportedOnceAndWaitsUntilItChanges) {
    auto lab = newLab();
    lab->station.recordGroup("SNKY-V1$28.mdb", 1);
    lab->mirror().pass();
    storeWithTheProgram(lab->station, "SNKY-V1$28.mdb", 2);
    // The new entry's user is a text that is no UTF-8: the server refuses it, and the pass goes on.
    lab->station.editHistory("update history set user = cast(x'e5ff' as text) where seq = 3");
    for (int pass = 0; pass < 2; ++pass) {
        const auto report = lab->mirror().pass();
        EXPECT_EQ(report.written + report.touched + report.historyEntries + report.findings, 0u);
    }
    ASSERT_EQ(lab->reports.size(), 1u) << lab->allReports();
    EXPECT_NE(lab->reports[0].find("the lab database refuses the station's history"), std::string::npos)
        << lab->reports[0];
    EXPECT_EQ(lab->sql("select count(*) from history_entries"), "2");
    EXPECT_EQ(lab->sql("select count(*) from specimens"), "1");

    // Put right: the entry and the group it recorded are mirrored.
    lab->station.editHistory("update history set user = '张工' where seq = 3");
    const auto repaired = lab->mirror().pass();
    EXPECT_EQ(repaired.historyEntries, 1u);
    EXPECT_EQ(repaired.written, 1u);
    EXPECT_EQ(lab->sql("select count(*) from specimens"), "2");
    EXPECT_EQ(lab->findings(), "");
}

TEST_P(LabHistoryTest, AGroupFileNoEntryNamesIsMirroredAsItIsAndRecorded) {
    auto lab = newLab();
    lab->station.recordGroup("SNKY-U1$28.mdb", 1);
    vamo::testing::writeGroupFile(lab->station.file("SNKY-U2$28.mdb"),
                                  vamo::testing::groupKeys("普通混凝土抗压", "U2"),
                                  vamo::testing::specimensWithPeaks(2));
    EXPECT_EQ(lab->mirror().pass().written, 2u);
    EXPECT_EQ(lab->findings(), "group-unknown|||SNKY-U2$28.mdb");

    // Adopted by the station later: its entry vouches for it, nothing more is recorded.
    auto history = history::StationHistory::open(lab->station.folder());
    history.append({"", "站", std::string(history::kind::groupAdopted), "SNKY-U2$28.mdb", "{}",
                    history::groupContentHash(lab->station.file("SNKY-U2$28.mdb"))});
    const auto adopted = lab->mirror().pass();
    EXPECT_EQ(adopted.historyEntries, 1u);
    EXPECT_EQ(adopted.touched, 1u);
    EXPECT_EQ(lab->sql("select count(*) from history_findings"), "1");
}

TEST_P(LabHistoryTest,
       AGroupStoredAfterTheHistoryWasReadIsNotTakenForAChangeAndAChangingOrVanishingFileWaits) {
    auto lab = newLab();
    lab->station.recordGroup("SNKY-R1$28.mdb", 1);
    const std::string name = "SNKY-R1$28.mdb";
    const auto check = [&](HistoryMirror& history) {
        const auto identity = platform::regularFileIdentity(lab->station.file(name));
        const auto readStart = platform::fileClockNowNs();
        return history.checkGroup(name, readGroupContent(lab->station.file(name)), *identity, readStart, 0);
    };

    HistoryMirror history(
        lab->connection(), lab->stationId(), lab->station.folder(),
        [&](const std::string& text) { lab->reports.push_back(text); }, 0);
    history.pass();
    // The station stores a specimen between the mirror's reading of the history and of the file.
    storeWithTheProgram(lab->station, name, 2);
    EXPECT_EQ(check(history), HistoryMirror::Verdict::Mirror);
    EXPECT_EQ(history.entriesMirrored(), 3u);

    // A file changed a moment ago, or a history still being written, may be in the middle of a store:
    // no finding until both have settled.
    lab->station.editOutside(name, "update result1 set str='1.00' where result_name='峰值'");
    HistoryMirror patient(
        lab->connection(), lab->stationId(), lab->station.folder(),
        [&](const std::string& text) { lab->reports.push_back(text); }, 3600'000'000'000);
    patient.pass();
    EXPECT_EQ(check(patient), HistoryMirror::Verdict::Wait);
    EXPECT_EQ(lab->findings(), "");
    EXPECT_EQ(check(history), HistoryMirror::Verdict::Refuse);
    EXPECT_EQ(lab->findings(), "group-changed|3|3|" + name);

    // A file gone a moment ago may be recorded as deleted in a moment: the plug-in moves a group it
    // deletes before it writes the entry.
    std::filesystem::remove(lab->station.file(name));
    EXPECT_TRUE(patient.groupRemoved(name, 0).wait);
    EXPECT_FALSE(history.groupRemoved(name, 0).wait);
    EXPECT_EQ(lab->findings(), "group-changed|3|3|" + name + "\ngroup-deleted-outside|3|3|" + name);
}

TEST_P(LabHistoryTest, AFileBackBeforeItsDeletionWasRecordedWaitsTheWholeSettleTimeWhenItGoesAgain) {
    auto lab = newLab();
    const std::string name = "SNKY-M1$28.mdb";
    lab->station.recordGroup(name, 1);
    constexpr std::int64_t settleNs = 1'000'000'000;
    StationMirror mirror(
        lab->connection(), lab->stationId(), lab->station.folder(),
        [&](const std::string& text) { lab->reports.push_back(text); }, settleNs);
    mirror.pass();
    std::this_thread::sleep_for(1200ms);
    mirror.pass(); // everything settled

    const auto kept = lab->station.folder() / "kept.mdb";
    std::filesystem::rename(lab->station.file(name), kept);
    EXPECT_EQ(mirror.pass().deleted, 0u);
    // Longer than the settle time later it is back, and then gone again: a new absence, which waits.
    std::this_thread::sleep_for(1200ms);
    std::filesystem::rename(kept, lab->station.file(name));
    mirror.pass();
    std::filesystem::rename(lab->station.file(name), kept);
    EXPECT_EQ(mirror.pass().deleted, 0u);
    EXPECT_EQ(lab->findings(), "");
    EXPECT_EQ(lab->sql("select count(*) from groups where deleted_at is null"), "1");
}

TEST_P(LabHistoryTest, TheProgramLogsWhatItFinds) {
    auto lab = newLab();
    lab->station.recordGroup("SNKY-P1$28.mdb", 2);
    const auto runOnce = [&] {
        vamo::tools::test::ToolProcess labsync(
            LABSYNC_PATH,
            {"--station", lab->station.folder().string(), "--db", lab->connectionString(), "--once"},
            lab->station.folder() / "labsync.log");
        const auto status = labsync.waitForExit(60s);
        return std::make_pair(status.value_or(-1), labsync.readRest());
    };
    const auto [firstStatus, firstOutput] = runOnce();
    ASSERT_EQ(firstStatus, 0) << textOf(lab->station.folder() / "labsync.log");
    EXPECT_NE(firstOutput.find("3 history entries mirrored, 0 findings recorded"), std::string::npos)
        << firstOutput;

    lab->station.editHistory("update history set user = '李四' where seq = 2");
    const auto [status, output] = runOnce();
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("0 history entries mirrored, 1 findings recorded"), std::string::npos) << output;
    EXPECT_NE(textOf(lab->station.folder() / "labsync.log")
                  .find("history finding: entry 2 of the station's history differs from the copy"),
              std::string::npos)
        << textOf(lab->station.folder() / "labsync.log");
}

} // namespace
} // namespace vamo::lab::testing
