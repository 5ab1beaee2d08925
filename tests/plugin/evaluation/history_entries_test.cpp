// The plug-in's entries in the station history: each commits with the change it records, and the
// station checks intact after a group played through the plug-in.
#include "completion_fixture.h"
#include "history/curve_digest.h"
#include "history/detail_json.h"
#include "history/station_check.h"
#include "history/station_history.h"
#include "plugin/frame/plugin_error.h"
#include "storage/transaction.h"

#include <algorithm>

namespace vamo::evaluation::testing {
namespace {

using platform::DialogAnswer;

// Group number for every group file in these tests, checked against the "group" detail of the
// group-created entry, and typed back into Edit_bh to reach the same group again.
constexpr const char* kRecordedGroup = "2024030500001";

// Keeps the entries' kinds in history order, so a whole sequence is compared in one assertion with
// readable output; no entries give an empty list.
std::vector<std::string> entryKinds(const std::vector<history::Entry>& entries) {
    std::vector<std::string> kinds;
    for (const auto& entry : entries) {
        kinds.push_back(entry.kind);
    }
    return kinds;
}

// Gives "(none)" for a missing key, so an absent detail fails the comparison and shows in its
// message instead of throwing.
std::string entryDetail(const history::Entry& entry, const std::string& key) {
    return history::detailValue(entry.detail, key).value_or("(none)");
}

struct HistoryEntries : CompletionTest {
    // Opens the station history anew on each call, so a read after a store sees what that store
    // committed.
    history::StationHistory history() const { return history::StationHistory::open(root()); }
    std::string subject() { return currentGroupFile().filename().string(); }

    // The host's digest of the curve writeCurve() wrote, beside it, as the host writes it.
    void handOverDigest(int points, int countWritten) const {
        // Builds points in the same pattern as the stored curve, e.g. i = 1 gives "10.50", 200,
        // "6.75", so with all points counted the digest matches the table.
        history::CurveDigest digest;
        for (int i = 1; i <= points; ++i) {
            digest.addPoint(std::to_string(i * 10) + ".50", i * 200, "6.75");
        }
        auto curve = storage::Database::open((root() / "db" / "temp_mdb.mdb").string());
        // Only a digest of as many points as `points` is the true one; any other count writes a
        // digest of dummy points instead.
        if (countWritten == points) {
            history::writeHandedCurveDigest(curve, "temp", digest);
            return;
        }
        // A digest of other points than those in the table.
        history::CurveDigest other;
        // For handOverDigest(40, 39) this adds 39 points ("1", 0..38, "1"), a count unequal to the
        // 40 copied.
        for (int i = 0; i < countWritten; ++i) {
            other.addPoint("1", i, "1");
        }
        history::writeHandedCurveDigest(curve, "temp", other);
    }
};

TEST_F(HistoryEntries, AGroupPlayedThroughThePluginIsRecordedAndChecksIntact) {
    use("conccomp");
    // Three specimens are played below, and the evaluated entry's "specimens" detail is expected
    // to read 3.
    panel().setText(FieldId::ComboBox_sjks, "3");
    const auto file = groupFile(kRecordedGroup, "7");
    specimen(300.0f);
    specimen(320.0f);
    specimen(400.0f, 1);

    const auto entries = history().entriesFor(file.filename().string());
    // One creation entry, one store per specimen, then the evaluation after the call with 1 as
    // second argument.
    ASSERT_EQ(entryKinds(entries),
              (std::vector<std::string>{"group-created", "specimen-stored", "specimen-stored",
                                        "specimen-stored", "group-evaluated"}));
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.user, "张三");
        EXPECT_TRUE(history::isHashHex(entry.contentHash)) << entry.kind;
    }
    EXPECT_EQ(entryDetail(entries[0], "method"), "普通混凝土抗压");
    EXPECT_EQ(entryDetail(entries[0], "group"), kRecordedGroup);
    // entries[2] is the second specimen; its content_before equals entries[1]'s hash, chaining
    // each store to the state before it.
    EXPECT_EQ(entryDetail(entries[2], "specimen"), "2");
    EXPECT_EQ(entryDetail(entries[2], "peak"), "320.00");
    EXPECT_EQ(entryDetail(entries[2], "strength"), "14.2");
    EXPECT_EQ(entryDetail(entries[2], "points"), "3");
    EXPECT_EQ(entryDetail(entries[2], "content_before"), entries[1].contentHash);
    EXPECT_EQ(entryDetail(entries[4], "specimens"), "3");
    EXPECT_EQ(entryDetail(entries[4], "有效强度"), value(file, "test_set", "有效强度"));
    // The last entry's hash equals one computed from the file now, so nothing touched the file
    // after the evaluation.
    EXPECT_EQ(entries.back().contentHash, history::groupContentHash(file));

    const history::VerifyReport report = history::verifyStation(root());
    EXPECT_TRUE(report.intact()) << (report.findings.empty() ? "" : report.findings[0].text);
    EXPECT_EQ(report.summary(), "history: 5 entries, 1 groups: intact");

    // 结束一组 on the same group evaluates it again, by a plug-in loaded again since (it knows no tester).
    panel().setText(FieldId::Edit_bh, kRecordedGroup);
    harness->module.record().set_gly.clear();
    endGroupEarly(harness->module, 0, services);
    EXPECT_EQ(history().lastFor(file.filename().string())->kind, "group-evaluated-again");
    EXPECT_EQ(history().lastFor(file.filename().string())->user, "张三") << "the group's tester";
    EXPECT_TRUE(history::verifyStation(root()).intact());
}

TEST_F(HistoryEntries, TheHostsCurveDigestGivesTheSameHashAsTheStoredPoints) {
    // The curve here has 40 points, which the "points" detail of the stored entry must report.
    use("conccomp", 40);
    panel().setText(FieldId::ComboBox_sjks, "6");
    const auto file = groupFile(kRecordedGroup, "7");
    // The first store computes its digest from the stored points and the second takes the host's;
    // equal details show both ways give the same hash.
    specimen(300.0f); // no digest handed over: computed from the stored points
    handOverDigest(40, 40);
    specimen(300.0f); // the host's digest of the same points
    const auto entries = history().entriesFor(file.filename().string());
    // Creation plus the two stores.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entryDetail(entries[1], "curve_digest"), entryDetail(entries[2], "curve_digest"));
    EXPECT_EQ(entryDetail(entries[2], "points"), "40");
    EXPECT_TRUE(history::verifyStation(root()).intact());

    // A digest that does not count the points copied is not taken.
    handOverDigest(40, 39);
    specimen(300.0f);
    EXPECT_EQ(entryDetail(history().lastFor(file.filename().string()).value(), "curve_digest"),
              entryDetail(entries[1], "curve_digest"));
    EXPECT_TRUE(history::verifyStation(root()).intact());
}

TEST_F(HistoryEntries, EntriesThatCannotBeAppendedNowFollowWithTheGroupsNextStore) {
    use("conccomp");
    panel().setText(FieldId::ComboBox_sjks, "4");
    const auto file = groupFile(kRecordedGroup, "7");
    const std::string name = file.filename().string();
    specimen(300.0f);
    {
        // Another writer holds the history longer than a store waits for it, over two stores: each
        // specimen is stored all the same, the entries pending in the group file, the first one's kept
        // ahead of the second's.
        auto other = storage::Database::openKeepingLog((root() / "output" / "history.mdb").string());
        storage::Transaction holding(other);
        specimen(320.0f);
        specimen(330.0f);
    }
    // The count of 3 shows both stores went through while their entries could not be appended.
    EXPECT_EQ(value(file, "test_set", "已试验块数"), "3");
    EXPECT_EQ(history().entriesFor(name).size(), 2u);
    // The group file still holds entries the history lacks, hence Pending.
    EXPECT_EQ(history::checkGroupFile(root(), name).status, history::GroupCheck::Status::Pending);

    // This store appends the two pending entries first, then its own and the evaluation, giving
    // six in order.
    specimen(400.0f, 1);
    const auto entries = history().entriesFor(name);
    ASSERT_EQ(entryKinds(entries),
              (std::vector<std::string>{"group-created", "specimen-stored", "specimen-stored",
                                        "specimen-stored", "specimen-stored", "group-evaluated"}));
    EXPECT_EQ(entryDetail(entries[2], "peak"), "320.00");
    EXPECT_EQ(entryDetail(entries[3], "peak"), "330.00");
    // content_before still chains across the entries that waited in the group file.
    EXPECT_EQ(entryDetail(entries[3], "content_before"), entries[2].contentHash);
    EXPECT_EQ(entryDetail(entries[4], "content_before"), entries[3].contentHash);
    const history::VerifyReport report = history::verifyStation(root());
    EXPECT_TRUE(report.intact()) << (report.findings.empty() ? "" : report.findings[0].text);
}

TEST_F(HistoryEntries, AFailedEvaluationLeavesNoEntry) {
    use("conccomp");
    panel().setText(FieldId::ComboBox_sjks, "1");
    // The summary database cannot be made: the evaluation stores nothing, and records nothing.
    std::filesystem::create_directory(root() / "output" / "Normal.mdb");
    EXPECT_ANY_THROW(specimen(300.0f, 1));
    const auto entries = history().entriesFor(groupFile(kRecordedGroup, "7").filename().string());
    EXPECT_EQ(entryKinds(entries), (std::vector<std::string>{"group-created", "specimen-stored"}));
    // Removed again so the station check sees only the history.
    std::filesystem::remove(root() / "output" / "Normal.mdb");
    EXPECT_TRUE(history::verifyStation(root()).intact());
}

TEST_F(HistoryEntries, ContinuingAGroupChangedOutsideSaysSoOnceAndGoesOn) {
    use("conccomp");
    panel().setText(FieldId::ComboBox_sjks, "4");
    const auto file = groupFile(kRecordedGroup, "7");
    specimen(300.0f);
    specimen(310.0f);
    // Closes the plug-in's handle on the group file before it is changed from outside.
    harness->module.closeGroupFile();
    {
        auto database = storage::Database::open(file.string());
        // Alters the stored peak of a specimen, so the file no longer matches the hash of its last
        // entry.
        database.execute("update result2 set str='390.00' where result_name='峰值'");
    }
    EXPECT_GT(start(), 0.0f) << "the test goes on";
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    // The message names the changed specimen, the second one.
    EXPECT_NE(shown[0].find("已在本程序之外被修改(第2块试件)"), std::string::npos) << shown[0];
    finish(330.0f);
    EXPECT_GT(start(), 0.0f);
    // The next start finds no new change and shows nothing more.
    EXPECT_EQ(messages().size(), 1u) << "said once";

    // The change stays a finding: the store after it recorded what it found.
    const history::VerifyReport report = history::verifyStation(root());
    ASSERT_EQ(report.findings.size(), 1u);
    // Entry 3 is the second specimen's store and entry 4 the third's, the first one made after the
    // change.
    EXPECT_EQ(report.findings[0].text,
              file.filename().string()
                  + ": changed outside the program between entry 3 and entry 4 (specimen 2)");
    const auto last = history().lastFor(file.filename().string()).value();
    // The store after the change recorded the changed file's hash as its content_before, not that
    // of the entry before it.
    EXPECT_NE(entryDetail(last, "content_before"),
              history().entriesFor(file.filename().string())[2].contentHash);
}

TEST_F(HistoryEntries, AFetchedTestedCountIsRecorded) {
    use("conccomp");
    panel().setText(FieldId::ComboBox_sjks, "3");
    specimen(300.0f);
    const auto file = groupFile(kRecordedGroup, "7");
    plugin::ShParamArguments arguments{"1",    "table", kRecordedGroup, "key", "2",    "3",  "C30",   "spec",
                                       "area", "150",   "150",          "s3",  "5aa5", "25", "device"};
    // One specimen was stored, so the call moves the tested count from 1 to 2 and records that.
    harness->module.set_sh_param(arguments);
    ASSERT_EQ(value(file, "test_set", "已试验块数"), "2");
    const auto last = history().lastFor(file.filename().string()).value();
    EXPECT_EQ(last.kind, "tested-count-set");
    EXPECT_EQ(entryDetail(last, "tested"), "2");
    EXPECT_EQ(entryDetail(last, "before"), "1");
    EXPECT_TRUE(history::verifyStation(root()).intact());
    const auto count = history().lastSeq();
    // Setting the same count again must append nothing, which the unchanged last sequence number
    // shows.
    harness->module.set_sh_param(arguments);
    EXPECT_EQ(history().lastSeq(), count) << "the same count again changes nothing";
}

TEST_F(HistoryEntries, AGroupDeletedAtTheStartGoesToTheDeletedFolder) {
    use("conccomp");
    panel().setText(FieldId::ComboBox_sjks, "1");
    specimen(300.0f);
    const auto file = groupFile(kRecordedGroup, "7");
    panel().setText(FieldId::Edit_bh, kRecordedGroup);
    const std::string hash = history::groupContentHash(file);
    // Two answers are queued, one for each question start() asks before deleting the group.
    harness->dialogs.answer(DialogAnswer::Yes);
    harness->dialogs.answer(DialogAnswer::Yes);
    // A start that deleted the group begins no test and returns 0.
    EXPECT_EQ(start(), 0.0f);
    EXPECT_FALSE(std::filesystem::exists(file));
    const auto kept = root() / "output" / "deleted" / "2024-03-05" / file.filename();
    EXPECT_TRUE(std::filesystem::exists(kept));
    const auto deletion = history().lastFor(file.filename().string()).value();
    EXPECT_EQ(deletion.kind, "group-deleted");
    // The deletion entry keeps the hash of the content as it was before the file moved.
    EXPECT_EQ(deletion.contentHash, hash);
    EXPECT_EQ(entryDetail(deletion, "folder"), "deleted/2024-03-05");
    EXPECT_TRUE(history::verifyStation(root()).intact());

    // The same group number again: a new group, deleted the same day into a folder of its own.
    EXPECT_GT(start(), 0.0f);
    finish(310.0f);
    panel().setText(FieldId::Edit_bh, kRecordedGroup);
    harness->dialogs.answer(DialogAnswer::Yes);
    harness->dialogs.answer(DialogAnswer::Yes);
    EXPECT_EQ(start(), 0.0f);
    EXPECT_TRUE(std::filesystem::exists(root() / "output" / "deleted" / "2024-03-05-2" / file.filename()));
    const history::VerifyReport report = history::verifyStation(root());
    EXPECT_TRUE(report.intact()) << (report.findings.empty() ? "" : report.findings[0].text);
}

TEST_F(HistoryEntries, WithoutAWritableHistoryNoGroupIsBegunNorDeleted) {
    use("conccomp");
    panel().setText(FieldId::ComboBox_sjks, "1");
    const auto file = groupFile(kRecordedGroup, "7");
    const auto historyPath = root() / "output" / "history.mdb";
    // A directory in its place means no history database can be made, so start() throws and no
    // group file appears.
    std::filesystem::create_directory(historyPath); // no database can be made there
    EXPECT_THROW(start(), plugin::GroupFileError);
    EXPECT_FALSE(std::filesystem::exists(file)) << "a group the history does not know is not begun";
    // Unlocks the panel fields so the next start can begin.
    panel().unlockFields();

    std::filesystem::remove(historyPath);
    specimen(300.0f);
    panel().setText(FieldId::Edit_bh, kRecordedGroup);
    const auto entries = history().lastSeq();
    // Moves the working history aside and blocks its path again, so the deletion below cannot be
    // recorded.
    std::filesystem::rename(historyPath, root() / "history.kept");
    std::filesystem::create_directory(historyPath);
    harness->dialogs.answer(DialogAnswer::Yes);
    harness->dialogs.answer(DialogAnswer::Yes);
    // The deletion is refused: no test begins, the file stays, and exactly one error containing
    // "未删除" is shown.
    EXPECT_EQ(start(), 0.0f);
    EXPECT_TRUE(std::filesystem::exists(file)) << "a deletion that cannot be recorded leaves the file";
    ASSERT_EQ(harness->dialogs.errors().size(), 1u);
    EXPECT_NE(harness->dialogs.errors()[0].find("未删除"), std::string::npos) << harness->dialogs.errors()[0];
    EXPECT_FALSE(std::filesystem::exists(root() / "output" / "deleted" / "2024-03-05" / file.filename()));
    std::filesystem::remove(historyPath);
    // With the history put back, its last sequence number is unchanged, so the refused deletion
    // left no entry.
    std::filesystem::rename(root() / "history.kept", historyPath);
    EXPECT_EQ(history().lastSeq(), entries);
    EXPECT_TRUE(history::verifyStation(root()).intact());
}

} // namespace
} // namespace vamo::evaluation::testing
