/*
 * Tests the station check, the check-code lookup and the station start against histories built by
 * HistoryStation. recordGroup writes group files and their entries; editOutside, removal, moves
 * and raw bytes then simulate changes made outside the program. verifyStation gives findings and a
 * summary, checkGroupFile gives one file's status and the specimens that changed, and
 * findByCheckCode finds a group by a prefix of its content hash. startStationHistory adopts files
 * the history does not know yet, reports outside changes as warnings, and appends entries that
 * were left pending in a group file.
 */
#include "history/detail_json.h"
#include "history/station_check.h"
#include "history/station_start.h"
#include "tests/history/history_fixture.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vamo::history {
namespace {

using testing::HistoryStation;

// True when any finding has both this kind and this subject.
bool hasFinding(const VerifyReport& report, VerifyFinding::Kind kind, const std::string& subject) {
    return std::any_of(report.findings.begin(), report.findings.end(),
                       [&](const VerifyFinding& f) { return f.kind == kind && f.subject == subject; });
}

// Joins every finding's text and the summary into one failure message.
std::string allFindings(const VerifyReport& report) {
    std::string text;
    for (const auto& finding : report.findings) {
        text += finding.text + "\n";
    }
    return text + report.summary();
}

TEST(StationCheck, ARecordedStationIsIntact) {
    HistoryStation station;
    station.recordGroup("SNKY-1$28.mdb", 3);
    station.recordGroup("SNKY-2$28.mdb", 1);
    const VerifyReport report = verifyStation(station.folder());
    EXPECT_TRUE(report.intact()) << allFindings(report);
    // Six entries: a group-created entry for each group plus one entry per specimen, 3 + 1.
    EXPECT_EQ(report.summary(), "history: 6 entries, 2 groups: intact");
    const GroupCheck check = checkGroupFile(station.folder(), "SNKY-1$28.mdb");
    EXPECT_EQ(check.status, GroupCheck::Status::Intact);
    // SNKY-1 is recorded first as entries 1 to 4 (created plus three specimens), so its last is 4.
    EXPECT_EQ(check.last->seq, 4);
}

TEST(StationCheck, APeakChangedOutsideWithItsTimeRestoredNamesFileAndSpecimen) {
    HistoryStation station;
    station.recordGroup("SNKY-1$28.mdb", 3);
    station.recordGroup("SNKY-2$28.mdb", 2);
    station.editOutside("SNKY-1$28.mdb", "update result2 set str='399.00' where result_name='峰值'");

    const GroupCheck check = checkGroupFile(station.folder(), "SNKY-1$28.mdb");
    EXPECT_EQ(check.status, GroupCheck::Status::ChangedOutside);
    // Only result2 changed, so specimen 2 alone is named and no other value counts as changed.
    EXPECT_EQ(check.changedSpecimens, std::vector<int>{2});
    EXPECT_FALSE(check.otherValuesChanged);
    EXPECT_EQ(check.text(),
              "SNKY-1$28.mdb: changed outside the program (specimen 2), last recorded by entry 4");

    const VerifyReport report = verifyStation(station.folder());
    ASSERT_EQ(report.findings.size(), 1u) << allFindings(report);
    EXPECT_EQ(report.findings[0].kind, VerifyFinding::Kind::FileChanged);
    EXPECT_EQ(report.findings[0].subject, "SNKY-1$28.mdb");
    EXPECT_NE(report.findings[0].text.find("specimen 2"), std::string::npos);
    // Seven entries: 1 + 3 for SNKY-1 and 1 + 2 for SNKY-2.
    EXPECT_EQ(report.summary(),
              "history: 7 entries, 2 groups: NOT intact: 1 files changed outside the program");
}

TEST(StationCheck, WhatChangedOutsideIsNamed) {
    struct Case {
        const char* what;
        std::string sql;
        std::vector<int> specimens;
        bool otherValues;
    };
    // A new result4 table counts as specimen 4 even without a curve table, and dropping result3
    // names specimen 3. A test_set edit is reported as another value, not as a specimen.
    const std::vector<Case> cases{
        {"a curve point", "update result_point3 set press=1 where ID=2", {3}, false},
        {"a test_set value", "update test_set set str='无效' where name='有效强度'", {}, true},
        {"a peak and a test_set value",
         "update result1 set str='1' where result_name='峰值'; update test_set set str='1' where "
         "name='试件龄期'",
         {1},
         true},
        {"a specimen added", "create table result4(result_name text, str text)", {4}, false},
        {"a specimen removed", "drop table result3; drop table result_point3", {3}, false},
    };
    // Each case gets a fresh station recorded with three specimens.
    for (const auto& change : cases) {
        SCOPED_TRACE(change.what);
        HistoryStation station;
        station.recordGroup("SNKY-1$28.mdb", 3);
        station.editOutside("SNKY-1$28.mdb", change.sql);
        const GroupCheck check = checkGroupFile(station.folder(), "SNKY-1$28.mdb");
        EXPECT_EQ(check.status, GroupCheck::Status::ChangedOutside);
        EXPECT_EQ(check.changedSpecimens, change.specimens);
        EXPECT_EQ(check.otherValuesChanged, change.otherValues);
    }
}

TEST(StationCheck, FilesGoneUnknownOrUnreadableAreFindings) {
    HistoryStation station;
    station.recordGroup("SNKY-1$28.mdb", 1);
    station.recordGroup("SNKY-2$28.mdb", 1);
    station.recordGroup("SNKY-3$28.mdb", 1);
    // Removed with entries in the history: deleted. SNKY-9 has no entries: unknown. SNKY-3's bytes
    // are no database: unreadable.
    std::filesystem::remove(station.file("SNKY-1$28.mdb"));
    testing::writeGroupFile(station.file("SNKY-9$28.mdb"), testing::groupKeys("普通混凝土抗压", "9"), {});
    test::writeBytes(station.file("SNKY-3$28.mdb"), "not a database any more");

    const VerifyReport report = verifyStation(station.folder());
    EXPECT_TRUE(hasFinding(report, VerifyFinding::Kind::FileDeleted, "SNKY-1$28.mdb")) << allFindings(report);
    EXPECT_TRUE(hasFinding(report, VerifyFinding::Kind::FileUnknown, "SNKY-9$28.mdb")) << allFindings(report);
    EXPECT_TRUE(hasFinding(report, VerifyFinding::Kind::FileUnreadable, "SNKY-3$28.mdb"))
        << allFindings(report);
    // SNKY-2 is untouched, so these are the only findings.
    EXPECT_EQ(report.findings.size(), 3u) << allFindings(report);
    EXPECT_EQ(checkGroupFile(station.folder(), "SNKY-9$28.mdb").status, GroupCheck::Status::Unknown);
    EXPECT_EQ(report.summary(),
              "history: 6 entries, 3 groups: NOT intact: 1 files deleted outside the program, "
              "1 files not in the history, 1 files unreadable");
}

TEST(StationCheck, AGroupDeletedIntoTheDeletedFolderIsCheckedThere) {
    HistoryStation station;
    station.recordGroup("SNKY-1$28.mdb", 2);
    // deletedFolderFor names a folder under output for the given date text; the deleted entry
    // records that name.
    const std::string folder = deletedFolderFor("2024-05-01");
    std::filesystem::create_directories(station.output() / folder);
    // The hash is taken before the move; the deleted entry carries it, so the moved file can be
    // checked against it.
    const std::string hash = groupContentHash(station.file("SNKY-1$28.mdb"));
    std::filesystem::rename(station.file("SNKY-1$28.mdb"), station.output() / folder / "SNKY-1$28.mdb");
    auto history = StationHistory::open(station.folder());
    history.append({"管理员", "站", std::string(kind::groupDeleted), "SNKY-1$28.mdb",
                    DetailJson().text("reason", "重复").text(kDeletedFolderKey, folder).json(), hash});

    VerifyReport report = verifyStation(station.folder());
    EXPECT_TRUE(report.intact()) << allFindings(report);
    // A group deleted into the deleted folder is not counted among the station's groups.
    EXPECT_EQ(report.groups, 0);

    // Once the moved file is gone as well, the group counts as deleted outside the program.
    std::filesystem::remove(station.output() / folder / "SNKY-1$28.mdb");
    report = verifyStation(station.folder());
    EXPECT_TRUE(hasFinding(report, VerifyFinding::Kind::FileDeleted, "SNKY-1$28.mdb")) << allFindings(report);
}

// A content_before that differs from the last recorded hash is a change between two entries, even
// though the file now matches the latest one.
TEST(StationCheck, AChangeFoundBeforeAnEntryStaysAFinding) {
    HistoryStation station;
    station.recordGroup("SNKY-1$28.mdb", 1);
    auto history = StationHistory::open(station.folder());
    // The file still matches entry 2, so the only finding can come from content_before.
    const std::string now = groupContentHash(station.file("SNKY-1$28.mdb"));
    // The program found other content than the last entry recorded before it evaluated the group.
    history.append({"张工", "站", std::string(kind::groupEvaluated), "SNKY-1$28.mdb",
                    DetailJson().text("content_before", std::string(64, 'b')).json(), now});
    const VerifyReport report = verifyStation(station.folder());
    ASSERT_EQ(report.findings.size(), 1u) << allFindings(report);
    EXPECT_EQ(report.findings[0].kind, VerifyFinding::Kind::FileChangedBetween);
    // Entry 2 is SNKY-1's specimen-stored entry and entry 3 the evaluated one, whose
    // content_before differs from entry 2's hash.
    EXPECT_EQ(report.findings[0].text,
              "SNKY-1$28.mdb: changed outside the program between entry 2 and entry 3");
}

TEST(StationCheck, AGroupIsFoundByItsCheckCode) {
    HistoryStation station;
    station.recordGroup("SNKY-1$28.mdb", 2);
    station.recordGroup("SNKY-2$28.mdb", 2);
    const std::string hash = groupContentHash(station.file("SNKY-1$28.mdb"));
    std::string upper = checkCode(hash);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });

    // The full check code, its upper-case form, an 8-character prefix and the full hash all find
    // the same group.
    for (const std::string& code : {checkCode(hash), upper, hash.substr(0, 8), hash}) {
        const auto found = findByCheckCode(station.folder(), code);
        ASSERT_EQ(found.size(), 1u) << code;
        EXPECT_EQ(found[0].subject, "SNKY-1$28.mdb");
        EXPECT_TRUE(found[0].matches);
        EXPECT_TRUE(found[0].latest);
        EXPECT_NE(found[0].text().find("the record matches"), std::string::npos) << found[0].text();
    }
    // Seven characters are too few, "zzzzzzzz" is not hex, and twelve zeros match no recorded
    // hash.
    for (const std::string& code : {hash.substr(0, 7), std::string("zzzzzzzz"), std::string(12, '0')}) {
        EXPECT_TRUE(findByCheckCode(station.folder(), code).empty()) << code;
    }
    // isCheckCodeText rejects seven characters and accepts eight mixed-case hex characters.
    EXPECT_FALSE(isCheckCodeText("1234567"));
    EXPECT_TRUE(isCheckCodeText("ABCdef12"));

    // The code of an earlier state: the program stored a specimen since.
    const auto earlier = history::StationHistory::open(station.folder()).entriesFor("SNKY-2$28.mdb")[1];
    // Index 1 of SNKY-2's entries is its first specimen-stored entry (index 0 is group-created);
    // its hash is earlier because specimen 2 was stored later.
    const auto older = findByCheckCode(station.folder(), checkCode(earlier.contentHash));
    ASSERT_EQ(older.size(), 1u);
    EXPECT_FALSE(older[0].matches);
    EXPECT_FALSE(older[0].latest);
    EXPECT_NE(older[0].text().find("changed the group later"), std::string::npos) << older[0].text();

    // After an outside edit, the latest record's code no longer matches the file, and the text
    // names the changed specimen.
    station.editOutside("SNKY-1$28.mdb", "update result1 set str='1.00' where result_name='峰值'");
    const auto changed = findByCheckCode(station.folder(), checkCode(hash));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_FALSE(changed[0].matches);
    EXPECT_NE(changed[0].text().find("changed outside the program (specimen 1)"), std::string::npos)
        << changed[0].text();
}

// The first start adopts the group files; later starts only report outside changes and record
// nothing.
TEST(StationStart, AnExistingStationIsAdoptedOnceAndAChangedFileIsOnlyReported) {
    HistoryStation station;
    testing::writeGroupFile(station.file("SNKY-1$28.mdb"), testing::groupKeys("普通混凝土抗压", "1"),
                            testing::specimensWithPeaks(3));
    testing::writeGroupFile(station.file("SNKY-2$28.mdb"), testing::groupKeys("普通混凝土抗压", "2"), {});
    // Normal.mdb is empty and must not appear among the adopted files.
    test::writeBytes(station.output() / "Normal.mdb", "");

    StartReport first = startStationHistory(station.folder(), "vamodesk 1.0");
    EXPECT_TRUE(first.started);
    EXPECT_EQ(first.adopted, (std::vector<std::string>{"SNKY-1$28.mdb", "SNKY-2$28.mdb"}));
    EXPECT_TRUE(first.warnings.empty());
    EXPECT_TRUE(verifyStation(station.folder()).intact()) << allFindings(verifyStation(station.folder()));

    StartReport second = startStationHistory(station.folder(), "vamodesk 1.0");
    EXPECT_FALSE(second.started);
    EXPECT_TRUE(second.adopted.empty());
    // The second start adds no entry: the count stays at the three the first start left.
    EXPECT_EQ(StationHistory::open(station.folder()).lastSeq(), 3);

    station.editOutside("SNKY-1$28.mdb", "update result3 set str='1.00' where result_name='峰值'");
    std::filesystem::remove(station.file("SNKY-2$28.mdb"));
    StartReport third = startStationHistory(station.folder(), "vamodesk 1.0");
    EXPECT_TRUE(third.adopted.empty());
    // Warnings come in this order: the changed file first, then the deleted one.
    ASSERT_EQ(third.warnings.size(), 2u);
    EXPECT_NE(third.warnings[0].find("SNKY-1$28.mdb: changed outside the program (specimen 3)"),
              std::string::npos)
        << third.warnings[0];
    EXPECT_NE(third.warnings[1].find("SNKY-2$28.mdb: deleted outside the program"), std::string::npos)
        << third.warnings[1];
    // Neither the changed nor the removed file is adopted as new.
    EXPECT_EQ(StationHistory::open(station.folder()).lastSeq(), 3) << "nothing adopted";
    // Reported again at every start, until the file is put right.
    EXPECT_EQ(startStationHistory(station.folder(), "vamodesk 1.0").warnings.size(), 2u);
}

// A file whose last entry is group-deleted but which is still in output is not adopted again; it
// gives a single warning instead.
TEST(StationStart, AFileTheHistoryDeletedIsNotAdoptedAgain) {
    HistoryStation station;
    station.recordGroup("SNKY-1$28.mdb", 1);
    auto history = StationHistory::open(station.folder());
    history.append(
        {"管理员", "站", std::string(kind::groupDeleted), "SNKY-1$28.mdb",
         DetailJson().text("reason", "r").text(kDeletedFolderKey, deletedFolderFor("2024-05-01")).json(),
         groupContentHash(station.file("SNKY-1$28.mdb"))});
    const StartReport report = startStationHistory(station.folder(), "v");
    EXPECT_TRUE(report.adopted.empty());
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(report.warnings[0].find("deleted it"), std::string::npos) << report.warnings[0];
}

// A change committed with its entry pending in the group file, the program ended before appending it.
class PendingChange : public ::testing::Test {
protected:
    // Records two specimens (entries 1 to 3) and starts the station. It then changes the group
    // with append false, so the entry stays pending in the group file only.
    void SetUp() override {
        station.recordGroup(name, 2);
        startStationHistory(station.folder(), "v");
        auto history = StationHistory::open(station.folder());
        auto group = storage::Database::open(station.file(name).string());
        pending = HistoryStation::changeGroup(history, group, name,
                                              "update result2 set str='399.00' where result_name='峰值'",
                                              DetailJson().number("specimen", 2).json(), false);
    }

    HistoryStation station;
    const std::string name = "SNKY-1$28.mdb";
    PendingEntries pending;
};

TEST_F(PendingChange, IsReportedUntilTheStartAppendsItOnce) {
    const GroupCheck check = checkGroupFile(station.folder(), name);
    EXPECT_EQ(check.status, GroupCheck::Status::Pending);
    EXPECT_EQ(check.text(), "SNKY-1$28.mdb: its last change (specimen-stored, 2026-12-13 08:00:00) is not in "
                            "the history yet; the station appends it when it starts");
    const VerifyReport before = verifyStation(station.folder());
    ASSERT_EQ(before.findings.size(), 1u) << allFindings(before);
    EXPECT_EQ(before.findings[0].kind, VerifyFinding::Kind::EntryPending);
    // Three entries: group-created plus two specimen-stored; the pending one is not among them.
    EXPECT_EQ(before.summary(),
              "history: 3 entries, 1 groups: NOT intact: 1 changes waiting for their entries");

    const StartReport start = startStationHistory(station.folder(), "v");
    EXPECT_EQ(start.completed, std::vector<std::string>{name});
    EXPECT_TRUE(start.warnings.empty()) << start.warnings.front();
    EXPECT_TRUE(verifyStation(station.folder()).intact()) << allFindings(verifyStation(station.folder()));
    auto history = StationHistory::open(station.folder());
    const auto last = history.lastFor(name);
    // The completed entry follows as entry 4 and keeps the pending entry's content hash.
    EXPECT_EQ(last->seq, 4);
    EXPECT_EQ(last->time, "2026-12-13 08:00:00") << "the time of the change, not of the start";
    EXPECT_EQ(last->contentHash, pending.entries[0].contentHash);

    // Appended once: the same entries again, or the next start, add nothing.
    EXPECT_TRUE(history.appendPending(pending).empty());
    EXPECT_TRUE(startStationHistory(station.folder(), "v").completed.empty());
    EXPECT_EQ(history.lastSeq(), 4);
}

// An outside edit after the pending change makes the file match neither the history nor the
// pending hash. The start must warn and append nothing.
TEST_F(PendingChange, IsNotTakenForAFileChangedOutsideAfterIt) {
    station.editOutside(name, "update result1 set str='1.00' where result_name='峰值'");
    EXPECT_EQ(checkGroupFile(station.folder(), name).status, GroupCheck::Status::ChangedOutside);
    // The pending entry is not completed, and its change is reported as a warning.
    const StartReport start = startStationHistory(station.folder(), "v");
    EXPECT_TRUE(start.completed.empty());
    ASSERT_EQ(start.warnings.size(), 1u);
    EXPECT_EQ(StationHistory::open(station.folder()).lastSeq(), 3) << "nothing appended";
}

} // namespace
} // namespace vamo::history
