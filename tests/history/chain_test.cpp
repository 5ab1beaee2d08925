/*
 * Tests the history chain kept by StationHistory: entries are appended, read back and checked by
 * checkChain, whose rules the first test spells out: seq counts from 1, each entryHash equals
 * entryHash() of its entry, and each previousHash is the hash of the entry before, kNoHash for the
 * first. Tampering is done with SQL through HistoryStation::editHistory, and checkChain and
 * verifyStation must then name it with the right kind and seq. The detail JSON writer and parser
 * are tested on the same awkward texts.
 */
#include "history/detail_json.h"
#include "history/field_hash.h"
#include "history/station_check.h"
#include "tests/history/history_fixture.h"

#include <gtest/gtest.h>

namespace vamo::history {
namespace {

using testing::HistoryStation;

// Texts that break naive quoting, encodings or length assumptions.
const std::vector<std::string> awkwardTexts{
    "",
    "O'Brien \"quoted\" \\ back",
    "张工 试验员",
    "line\nbreak\ttab\r",
    std::string(20000, 'x') + "末",
    "'); drop table history; --",
};

// Appends count log-on entries, user0 to user{count-1}, each with detail {"n": i}, and returns
// them as append gave them back, with seq and hashes set.
std::vector<Entry> appendEntries(StationHistory& history, int count) {
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back(history.append({"user" + std::to_string(i), "单位/设备", std::string(kind::logOn),
                                          "", DetailJson().number("n", i).json(), ""}));
    }
    return entries;
}

TEST(HistoryChain, EntriesReadBackExactlyAndChainWholeWithAwkwardValues) {
    HistoryStation station;
    auto history = StationHistory::open(station.folder());
    std::vector<Entry> appended;
    // Each awkward text fills every text field of one entry and is also a detail key, so quoting
    // and escaping are tried in all of them.
    for (const auto& text : awkwardTexts) {
        const std::string detail = DetailJson().text("reason", text).text(text, "值").json();
        appended.push_back(
            history.append({text, text, std::string(kind::settingChanged), text, detail, text}));
    }
    const auto read = history.entriesFrom(1);
    // The entries must read back field for field as append() returned them.
    ASSERT_EQ(read, appended);
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].seq, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(read[i].entryHash, entryHash(read[i]));
        EXPECT_EQ(read[i].previousHash, i == 0 ? std::string(kNoHash) : read[i - 1].entryHash);
        EXPECT_EQ(detailValue(read[i].detail, "reason"), awkwardTexts[i]) << i;
    }
    EXPECT_TRUE(checkChain(read).empty());
    // The texts are unique, so a lookup by a text finds exactly its entry: entry 3 for
    // awkwardTexts[2], one entry for the empty text.
    EXPECT_EQ(history.lastFor(awkwardTexts[2])->seq, 3);
    EXPECT_EQ(history.entriesFor("").size(), 1u);
    EXPECT_EQ(history.lastSeq(), static_cast<std::int64_t>(awkwardTexts.size()));
}

TEST(HistoryChain, ABatchIsAppendedWholeInOrder) {
    HistoryStation station;
    auto history = StationHistory::open(station.folder());
    history.append({"u", "s", std::string(kind::historyStarted), "", "{}", ""});
    std::vector<NewEntry> batch;
    for (int i = 0; i < 50; ++i) {
        batch.push_back({"u", "s", std::string(kind::groupAdopted), "G" + std::to_string(i) + ".mdb", "{}",
                         std::string(64, 'a')});
    }
    // After one single entry, the batch of 50 takes seqs 2 to 51, and the chain over all 51 stays
    // whole.
    const auto appended = history.append(batch);
    ASSERT_EQ(appended.size(), 50u);
    EXPECT_EQ(appended.front().seq, 2);
    EXPECT_EQ(appended.back().seq, 51);
    EXPECT_EQ(history.entriesFrom(2), appended);
    EXPECT_TRUE(checkChain(history.entriesFrom(1)).empty());
}

TEST(HistoryChain, EntryHashCoversEveryFieldAndTheirBoundaries) {
    // Fields in order: seq, time, user, station, kind, subject, detail, contentHash, previousHash,
    // entryHash.
    const Entry entry{7,   "2024-05-01 10:00:00", "u", "s", "log-on", "a.mdb", "{}",
                      "c", std::string(kNoHash),  ""};
    const std::string hash = entryHash(entry);
    EXPECT_TRUE(isHashHex(hash));
    auto changed = [&](auto change) {
        Entry copy = entry;
        change(copy);
        return entryHash(copy);
    };
    EXPECT_NE(hash, changed([](Entry& e) { e.seq = 8; }));
    EXPECT_NE(hash, changed([](Entry& e) { e.time = "2024-05-01 10:00:01"; }));
    EXPECT_NE(hash, changed([](Entry& e) { e.user = "v"; }));
    EXPECT_NE(hash, changed([](Entry& e) { e.station = ""; }));
    EXPECT_NE(hash, changed([](Entry& e) { e.kind = "log-off"; }));
    EXPECT_NE(hash, changed([](Entry& e) { e.subject = "b.mdb"; }));
    EXPECT_NE(hash, changed([](Entry& e) { e.detail = "{ }"; }));
    EXPECT_NE(hash, changed([](Entry& e) { e.contentHash = ""; }));
    EXPECT_NE(hash, changed([](Entry& e) { e.previousHash = std::string(64, '1'); }));
    // A character moved from one field into the next is another entry.
    EXPECT_NE(hash, changed([](Entry& e) {
                  e.user = "us";
                  e.station = "";
              }));
    EXPECT_EQ(hash, changed([](Entry& e) { e.entryHash = "anything"; })) << "its own hash is not hashed";
}

// One tampering: the SQL run on the stored history, and the kind and seq its first finding must
// carry.
struct Tampering {
    const char* what;
    std::string sql;
    ChainFinding::Kind kind;
    std::int64_t seq;
};

TEST(HistoryChain, RemovedInsertedAndEditedEntriesAreNamed) {
    // Removing 2 and 3 is named at 2, the first gap. The renumbering moves 3..6 to 103..106 and
    // then to 4..7, leaving seq 3 free, so it is Missing at 3 although no entry was deleted.
    const std::vector<Tampering> cases{
        {"entry removed", "delete from history where seq=3", ChainFinding::Kind::Missing, 3},
        {"first entry removed", "delete from history where seq=1", ChainFinding::Kind::Missing, 1},
        {"two entries removed", "delete from history where seq in (2,3)", ChainFinding::Kind::Missing, 2},
        {"detail edited", "update history set detail='{\\\"n\\\":9}' where seq=4",
         ChainFinding::Kind::Changed, 4},
        {"user edited", "update history set user='someone else' where seq=2", ChainFinding::Kind::Changed, 2},
        {"made null", "update history set time=null where seq=5", ChainFinding::Kind::Changed, 5},
        {"entries renumbered to make room for one",
         "update history set seq=seq+100 where seq>=3; update history set seq=seq-99 where seq>=100",
         ChainFinding::Kind::Missing, 3},
    };
    for (const auto& tampering : cases) {
        SCOPED_TRACE(tampering.what);
        // A fresh station per case; the inner block closes the history before the SQL edit.
        HistoryStation station;
        {
            auto history = StationHistory::open(station.folder());
            appendEntries(history, 6);
        }
        station.editHistory(tampering.sql);
        const auto history = StationHistory::open(station.folder());
        const auto findings = checkChain(history.entriesFrom(1));
        ASSERT_FALSE(findings.empty());
        EXPECT_EQ(findings.front().kind, tampering.kind);
        EXPECT_EQ(findings.front().seq, tampering.seq);

        // verifyStation over the folder must agree: the station is not intact, and the first
        // finding's text names the seq.
        const VerifyReport report = verifyStation(station.folder());
        ASSERT_FALSE(report.intact());
        EXPECT_NE(report.findings.front().text.find(std::to_string(tampering.seq)), std::string::npos)
            << report.findings.front().text;
        EXPECT_NE(report.summary().find("NOT intact"), std::string::npos);
    }
}

// Entry 2 rewritten with a recomputed hash passes its own check, but entry 3 still links to the
// old hash, so the one finding is a broken link at 3.
TEST(HistoryChain, AnEntryRewrittenWithItsOwnHashBreaksTheLinkOfTheNext) {
    HistoryStation station;
    auto history = StationHistory::open(station.folder());
    appendEntries(history, 4);
    auto entries = history.entriesFrom(1);
    Entry forged = entries[1];
    forged.user = "someone else";
    forged.entryHash = entryHash(forged);
    station.editHistory("update history set user='someone else', entry_hash='" + forged.entryHash
                        + "' where seq=2");
    const auto findings = checkChain(history.entriesFrom(1));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, ChainFinding::Kind::BrokenLink);
    EXPECT_EQ(findings[0].seq, 3);
    EXPECT_NE(findings[0].text().find("entry 3"), std::string::npos);
}

TEST(HistoryChain, AnInsertedEntryWithAForgedHashIsNamed) {
    HistoryStation station;
    auto history = StationHistory::open(station.folder());
    appendEntries(history, 4);
    const auto entries = history.entriesFrom(1);
    // The entries from 3 on moved up by one, and a forged entry 3 linked to entry 2 with a right hash.
    station.editHistory(
        "update history set seq=seq+100 where seq>=3; update history set seq=seq-99 where seq>=100");
    Entry inserted{3, entries[1].time, "intruder", "站", "log-on", "", "{}", "", entries[1].entryHash, ""};
    inserted.entryHash = entryHash(inserted);
    station.editHistory("insert into history values(3,'" + inserted.time
                        + "','intruder','站','log-on','','{}','','" + inserted.previousHash + "','"
                        + inserted.entryHash + "')");
    // Entry 3 itself checks out, so the first finding falls on the shifted entry 4: its stored
    // hash was made with seq 3, and its previousHash points at entry 2, not at the forged 3.
    const auto findings = checkChain(history.entriesFrom(1));
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings.front().seq, 4) << findings.front().text();
}

TEST(HistoryChain, AChainReceivedInPartsFollowsTheLastEntryChecked) {
    HistoryStation station;
    auto history = StationHistory::open(station.folder());
    const auto entries = appendEntries(history, 5);
    const auto rest = history.entriesFrom(3);
    ASSERT_EQ(rest.size(), 3u);
    // Given the entry before, checkChain checks entries 3 to 5 as a chain received from 3 on.
    EXPECT_TRUE(checkChain(rest, &entries[1]).empty());

    Entry changedBefore = entries[1];
    changedBefore.entryHash = std::string(64, 'a');
    // A predecessor with another hash breaks the first link: BrokenLink at 3.
    const auto broken = checkChain(rest, &changedBefore);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].kind, ChainFinding::Kind::BrokenLink);
    EXPECT_EQ(broken[0].seq, 3);

    // From 4 on with entry 2 as predecessor, only entry 3 is missing; with no predecessor the gap
    // runs from 1 and is named as a range.
    const auto gap = checkChain(history.entriesFrom(4), &entries[1]);
    ASSERT_EQ(gap.size(), 1u);
    EXPECT_EQ(gap[0].kind, ChainFinding::Kind::Missing);
    EXPECT_EQ(gap[0].text(), "entry 3 missing");
    EXPECT_EQ(checkChain(history.entriesFrom(4)).front().text(), "entries 1-3 missing");
}

TEST(HistoryDetail, JsonKeepsKeyOrderAndReadsBackEveryText) {
    DetailJson detail;
    for (std::size_t i = 0; i < awkwardTexts.size(); ++i) {
        detail.text("k" + std::to_string(i), awkwardTexts[i]);
    }
    detail.number("specimen", -12);
    // Keys k0 to k5 holding the awkward texts, then specimen, must parse back in the order
    // written; a number reads back as its text.
    const auto members = parseDetail(detail.json());
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), awkwardTexts.size() + 1);
    for (std::size_t i = 0; i < awkwardTexts.size(); ++i) {
        EXPECT_EQ((*members)[i].first, "k" + std::to_string(i));
        EXPECT_EQ((*members)[i].second, awkwardTexts[i]);
    }
    EXPECT_EQ(members->back(), std::make_pair(std::string("specimen"), std::string("-12")));
    EXPECT_EQ(DetailJson().json(), "{}");
    EXPECT_EQ(detailValue("{\"a\":\"\\u5f20\\ud83d\\ude00\"}", "a"), "张😀");
    // Rejected in turn: empty, unclosed, missing value, trailing comma, an array, text after the
    // object, and a nested object.
    for (const char* broken :
         {"", "{", "{\"a\":}", "{\"a\":\"b\",}", "[1]", "{\"a\":\"b\"} x", "{\"a\":{\"b\":1}}"}) {
        EXPECT_FALSE(parseDetail(broken)) << broken;
    }
}

} // namespace
} // namespace vamo::history
