/*
 * Mirrors one station's history file into a lab PostgreSQL database and records findings wherever
 * the two disagree. The constructor loads what the lab already holds as seq-to-fingerprint pairs,
 * plus the last entry. pass() reads the file through readStation and compares it with that mirror.
 * In one transaction it inserts new entries and findings, updating its own state only after the
 * commit. checkGroup, groupRemoved and keptBeforeReplacing judge a group file of the output folder
 * against the lab's entries naming it, calling pass() first where the history may lag.
 * unreadable_, set when the last read failed or was refused, makes group checks wait.
 */
#include "tools/labsync/history_mirror.h"

#include "history/detail_json.h"
#include "history/station_check.h"
#include "lab/lab_history.h"
#include "storage/database.h"
#include "storage/query.h"

#include <algorithm>
#include <utility>

namespace vamo::lab {
namespace {

// 1200 new entries go as three statements of 500, 500 and 200 rows.
constexpr std::size_t entriesPerStatement = 500;

// What tells two versions of an entry apart: the hash of its content and the hash it names.
std::string fingerprint(const history::Entry& entry) {
    // Editing an entry's fields changes the recomputed half even if its stored hash stays the
    // same, and rewriting the stored hash changes the other half.
    return history::entryHash(entry) + entry.entryHash;
}

// Every entry of the history file, read without writing to it (a read-only connection).
std::vector<history::Entry> readHistoryFile(const std::filesystem::path& file) {
    auto database = storage::Database::openReadOnly(file.string());
    // A file without the table throws, which readStation treats as a history that cannot be read.
    if (!database.hasTable("history")) {
        throw storage::DatabaseError("'" + file.string() + "' has no table history");
    }
    std::vector<history::Entry> entries;
    storage::Query rows(database,
                        "Select seq,time,user,station,kind,subject,detail,content_hash,previous_hash,"
                        "entry_hash from history order by seq");
    entries.reserve(rows.rowCount());
    for (; !rows.eof(); rows.next()) {
        history::Entry entry;
        entry.seq = rows.integerField("seq");
        entry.time = rows.field("time");
        entry.user = rows.field("user");
        entry.station = rows.field("station");
        entry.kind = rows.field("kind");
        entry.subject = rows.field("subject");
        entry.detail = rows.field("detail");
        entry.contentHash = rows.field("content_hash");
        entry.previousHash = rows.field("previous_hash");
        entry.entryHash = rows.field("entry_hash");
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Ascending numbers as runs of consecutive ones.
std::vector<std::pair<std::int64_t, std::int64_t>> runsOf(const std::vector<std::int64_t>& numbers) {
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    // Needs ascending input: {3, 4, 5, 9} gives (3, 5) and (9, 9). Any number that is not the
    // previous one plus 1 starts a new run.
    for (const auto number : numbers) {
        if (!runs.empty() && runs.back().second + 1 == number) {
            runs.back().second = number;
        } else {
            runs.emplace_back(number, number);
        }
    }
    return runs;
}

std::string entriesText(std::int64_t first, std::int64_t last) {
    // (7, 7) gives "entry 7"; (3, 5) gives "entries 3-5".
    return first == last ? "entry " + std::to_string(first)
                         : "entries " + std::to_string(first) + "-" + std::to_string(last);
}

// The last entry with a content hash: the state of the group its entries recorded last.
const history::Entry* lastWithContent(const std::vector<history::Entry>& entries) {
    const auto last = std::find_if(entries.rbegin(), entries.rend(),
                                   [](const history::Entry& entry) { return !entry.contentHash.empty(); });
    // nullptr when no entry has a content hash, including when the list is empty.
    return last == entries.rend() ? nullptr : &*last;
}

std::string numbers(const std::vector<std::string>& values) {
    // Builds a PostgreSQL array literal from values that are already numbers, unquoted: {"1", "2"}
    // gives "{1,2}", and no values give "{}". A size above 1 means an element precedes, so a comma
    // goes first.
    std::string array = "{";
    for (const auto& value : values) {
        array += (array.size() > 1 ? "," : "") + value;
    }
    return array + "}";
}

} // namespace

bool refusedForItsRecords(const PgConnection& connection, const LabDatabaseError& error) {
    // SQLSTATE classes 22 (data exception) and 54 (program limit exceeded) put the blame on the
    // records sent. When the connection is lost, the error is not counted as a refusal, and pass()
    // rethrows it.
    const std::string stateClass = error.sqlState().substr(0, 2);
    return connection.alive() && (stateClass == "22" || stateClass == "54");
}

HistoryMirror::HistoryMirror(PgConnection& connection, long long stationId,
                             const std::filesystem::path& stationFolder, Report report, std::int64_t settleNs)
    : connection_(connection),
      stationId_(std::to_string(stationId)),
      stationFolder_(stationFolder),
      historyFile_(history::historyFile(stationFolder)),
      outputFolder_(stationFolder / "output"),
      report_(std::move(report)),
      settleNs_(settleNs) {
    // Rows come in seq order, so the last row has the highest seq and becomes lastMirrored_. With
    // no rows it stays unset, and every entry read later counts as following.
    auto rows = connection_.exec(std::string("select ") + historyEntryColumns
                                     + " from history_entries e where station_id = $1 order by seq",
                                 {stationId_});
    for (int row = 0; row < rows.rows(); ++row) {
        history::Entry entry = historyEntryAt(rows, row);
        mirrored_.emplace(entry.seq, fingerprint(entry));
        if (row + 1 == rows.rows()) {
            lastMirrored_ = std::move(entry);
        }
    }
}

std::set<std::string> HistoryMirror::takeNewSubjects() {
    // Each subject collected since the previous call is returned once, and the set starts empty
    // again.
    return std::exchange(newSubjects_, {});
}

std::optional<HistoryMirror::Read> HistoryMirror::readStation() {
    const auto identity = history::historyIdentity(stationFolder_);
    // No identity means no history file. The read state is dropped and, when the lab holds
    // entries, a gap covering them is recorded once. missingRecorded_ clears when the file is seen
    // again, so a later loss is recorded again.
    if (!identity) {
        historyFileSeen_ = false;
        readIdentity_.reset();
        refusedIdentity_.reset();
        unreadable_ = false;
        if (lastMirrored_ && !missingRecorded_) {
            missingRecorded_ = true;
            record(
                {{"gap", mirrored_.begin()->first, lastMirrored_->seq, "", 0, "history file missing",
                  "the station's history file " + historyFile_.string() + " is gone; the lab database keeps "
                      + entriesText(mirrored_.begin()->first, lastMirrored_->seq) + " it mirrored"}});
        }
        return std::nullopt;
    }
    historyFileSeen_ = true;
    missingRecorded_ = false;
    // An unchanged file is read again while its last read was unsettled, so a read that may have
    // caught it mid-write is repeated.
    if (readIdentity_ && *readIdentity_ == *identity && readSettled_) {
        return std::nullopt;
    }
    // An identity that pass() refused stays unread, and counts as unreadable, until the file
    // changes.
    if (refusedIdentity_ == identity) {
        unreadable_ = true;
        return std::nullopt;
    }
    refusedIdentity_.reset();
    // Taken before the read, so the settle check judges the file against the moment reading began.
    const std::int64_t readStart = platform::fileClockNowNs();
    Read read;
    try {
        read.entries = readHistoryFile(historyFile_);
    } catch (const std::exception& error) {
        // A history being made, or one that cannot be read: no group is checked against it meanwhile.
        unreadable_ = true;
        readIdentity_.reset();
        // Reported once per identity; a later change that also fails is reported anew.
        if (reportedUnreadable_ != identity) {
            reportedUnreadable_ = identity;
            report_("cannot read the station's history: " + std::string(error.what())
                    + "; changed group files wait until it can be read");
        }
        return std::nullopt;
    }
    unreadable_ = false;
    reportedUnreadable_.reset();
    read.identity = *identity;
    // readSettled_ keeps this for checkGroup and groupRemoved, which wait while the history read
    // is not settled.
    read.settled = history::identitySettled(*identity, readStart, settleNs_);
    readIdentity_ = identity;
    readSettled_ = read.settled;
    return read;
}

void HistoryMirror::pass() {
    const auto read = readStation();
    if (!read) {
        return;
    }
    const auto& entries = read->entries;
    std::vector<HistoryFinding> findings;

    // The entries the lab database holds against the station's: changed or gone since they were mirrored.
    std::set<std::int64_t> atStation;
    std::vector<std::int64_t> changed;
    std::vector<std::int64_t> inserted;
    std::vector<history::Entry> fresh;
    std::map<std::int64_t, std::string> stationFingerprints;
    // Each station entry is sorted into a list. An unknown seq is fresh, and is also counted as
    // inserted when it lies below the last mirrored seq; a known seq with another fingerprint is
    // changed. Example: the lab holds 1-5 and the station has 1, 2, 4, 5, 6 with 2 edited; this
    // gives changed {2}, missing {3}, fresh {6}.
    for (const auto& entry : entries) {
        atStation.insert(entry.seq);
        const auto mirrored = mirrored_.find(entry.seq);
        std::string print = fingerprint(entry);
        if (mirrored == mirrored_.end()) {
            if (lastMirrored_ && entry.seq < lastMirrored_->seq) {
                inserted.push_back(entry.seq);
            }
            fresh.push_back(entry);
        } else if (mirrored->second != print) {
            changed.push_back(entry.seq);
        }
        stationFingerprints.emplace(entry.seq, std::move(print));
    }
    std::vector<std::int64_t> missing;
    // mirrored_ is ordered by seq, so missing comes out ascending as runsOf needs. changed is
    // ascending because the file is read in seq order.
    for (const auto& [seq, print] : mirrored_) {
        if (atStation.count(seq) == 0) {
            missing.push_back(seq);
        }
    }
    for (const auto& [first, last] : runsOf(changed)) {
        findings.push_back(
            {"entry-changed", first, last, "", 0, stationFingerprints[first],
             entriesText(first, last) + " of the station's history " + (first == last ? "differs" : "differ")
                 + " from the copy the lab database mirrored earlier; the lab keeps its copy"});
    }
    for (const auto& [first, last] : runsOf(missing)) {
        findings.push_back({"gap", first, last, "", 0, "missing",
                            entriesText(first, last) + ", mirrored earlier, " + (first == last ? "is" : "are")
                                + " missing from the station's history; the lab keeps its copy"});
    }
    // One finding per inserted seq, not per run.
    for (const auto seq : inserted) {
        findings.push_back({"entry-changed", seq, seq, "", 0, stationFingerprints[seq],
                            "entry " + std::to_string(seq)
                                + " was not in the station's history when later entries were mirrored"});
    }
    // The new entries must follow the last one the lab database holds.
    std::vector<history::Entry> following;
    // Fresh entries below the last mirrored seq are still mirrored, but only those after it are
    // checked as the continuation of the chain.
    for (const auto& entry : fresh) {
        if (!lastMirrored_ || entry.seq > lastMirrored_->seq) {
            following.push_back(entry);
        }
    }
    // Maps a chain finding to the lab's kinds. The evidence is the station's fingerprint of the
    // entry, or "missing" for a gap. BrokenLink leaves the switch and takes the final return.
    const auto chainFinding = [&](const history::ChainFinding& found, const std::string& where) {
        switch (found.kind) {
        case history::ChainFinding::Kind::Missing:
            return HistoryFinding{"gap", found.seq, found.lastSeq, "", 0, "missing", where + found.text()};
        case history::ChainFinding::Kind::Changed:
            return HistoryFinding{
                "entry-changed",     found.seq, found.lastSeq, "", 0, stationFingerprints[found.seq],
                where + found.text()};
        case history::ChainFinding::Kind::BrokenLink:
            break;
        }
        return HistoryFinding{
            "broken-link",       found.seq, found.lastSeq, "", 0, stationFingerprints[found.seq],
            where + found.text()};
    };
    if (lastMirrored_ && !following.empty()) {
        // The new entries must link onto the lab's last entry, not only onto each other.
        for (const auto& found : history::checkChain(following, &*lastMirrored_)) {
            findings.push_back(chainFinding(found, "after entry " + std::to_string(lastMirrored_->seq)
                                                       + " of the lab database: "));
        }
    }
    // The station's own chain, as the station's check finds it.
    for (const auto& found : history::checkChain(entries)) {
        findings.push_back(chainFinding(found, "the station's history: "));
    }

    std::vector<std::string> recorded;
    try {
        // Entries and findings commit together. A refusal leaves mirrored_, lastMirrored_ and the
        // counters as they were, so the next changed file is compared afresh.
        PgTransaction transaction(connection_);
        mirrorEntries(fresh);
        recorded = insertFindings(findings);
        transaction.commit();
    } catch (const LabDatabaseError& error) {
        // Any other error, or one raised on a lost connection, propagates to the caller.
        if (!refusedForItsRecords(connection_, error)) {
            throw;
        }
        // Nothing of this read is kept: the history waits, as one that cannot be read, until it changes.
        unreadable_ = true;
        readIdentity_.reset();
        refusedIdentity_ = read->identity;
        if (reportedUnreadable_ != read->identity) {
            reportedUnreadable_ = read->identity;
            report_("the lab database refuses the station's history: " + std::string(error.what())
                    + "; changed group files wait until it is accepted");
        }
        return;
    }

    // Only after the commit does the in-memory mirror learn the fresh entries; lastMirrored_ moves
    // to the highest seq among them.
    for (const auto& entry : fresh) {
        mirrored_.emplace(entry.seq, stationFingerprints[entry.seq]);
        if (!entry.subject.empty()) {
            newSubjects_.insert(entry.subject);
        }
        if (!lastMirrored_ || entry.seq > lastMirrored_->seq) {
            lastMirrored_ = entry;
        }
    }
    entriesMirrored_ += fresh.size();
    findingsRecorded_ += recorded.size();
    for (const auto& text : recorded) {
        report_("history finding: " + text);
    }
}

void HistoryMirror::mirrorEntries(const std::vector<history::Entry>& entries) {
    // Each chunk sends seq and the nine text columns as parallel arrays, and unnest turns them
    // into rows. The order of the fields array must match $3 to $11 in the statement.
    for (std::size_t begin = 0; begin < entries.size(); begin += entriesPerStatement) {
        const std::size_t end = std::min(entries.size(), begin + entriesPerStatement);
        std::vector<std::string> seqs;
        std::vector<std::vector<std::string>> columns(9);
        for (std::size_t i = begin; i < end; ++i) {
            const auto& entry = entries[i];
            seqs.push_back(std::to_string(entry.seq));
            const std::string* fields[] = {&entry.time,        &entry.user,         &entry.station,
                                           &entry.kind,        &entry.subject,      &entry.detail,
                                           &entry.contentHash, &entry.previousHash, &entry.entryHash};
            for (std::size_t column = 0; column < columns.size(); ++column) {
                columns[column].push_back(*fields[column]);
            }
        }
        std::vector<Parameter> parameters{stationId_, numbers(seqs)};
        for (const auto& column : columns) {
            parameters.emplace_back(textArray(column));
        }
        // on conflict do nothing leaves a row the lab already holds as it was, so the lab keeps
        // its copy.
        connection_.exec(
            "insert into history_entries (station_id, seq, time, user_name, station, kind, subject, detail, "
            "content_hash, previous_hash, entry_hash) select $1, * from unnest($2::bigint[], $3::text[], "
            "$4::text[], $5::text[], $6::text[], $7::text[], $8::text[], $9::text[], $10::text[], "
            "$11::text[]) "
            "on conflict do nothing",
            parameters);
    }
}

std::vector<std::string> HistoryMirror::insertFindings(const std::vector<HistoryFinding>& findings) {
    std::vector<std::string> recorded;
    for (const auto& finding : findings) {
        // A zero seq, last seq or group id, and an empty file name, go as NULL. returning id
        // yields a row only when the insert happened, so only added findings are returned.
        auto inserted = connection_.exec(
            "insert into history_findings (station_id, kind, seq, last_seq, file_name, group_id, evidence, "
            "detail) values ($1, $2, $3, $4, $5, $6, $7, $8) on conflict do nothing returning id",
            {stationId_, finding.kind,
             finding.seq != 0 ? Parameter(std::to_string(finding.seq)) : std::nullopt,
             finding.lastSeq != 0 ? Parameter(std::to_string(finding.lastSeq)) : std::nullopt,
             finding.fileName.empty() ? std::nullopt : Parameter(finding.fileName),
             finding.groupId != 0 ? Parameter(std::to_string(finding.groupId)) : std::nullopt,
             finding.evidence, finding.detail});
        if (inserted.rows() == 1) {
            recorded.push_back(finding.detail);
        }
    }
    return recorded;
}

void HistoryMirror::record(const std::vector<HistoryFinding>& findings) {
    // Inserts outside pass()'s transaction, for findings from readStation, checkGroup and
    // groupRemoved, counting and reporting each one added.
    for (const auto& text : insertFindings(findings)) {
        ++findingsRecorded_;
        report_("history finding: " + text);
    }
}

std::vector<history::Entry> HistoryMirror::labEntriesOf(const std::string& subject) {
    // A group's entries are those whose subject is its file name, as checkGroup and groupRemoved
    // pass it.
    auto rows =
        connection_.exec(std::string("select ") + historyEntryColumns
                             + " from history_entries e where station_id = $1 and subject = $2 order by seq",
                         {stationId_, subject});
    std::vector<history::Entry> entries;
    for (int row = 0; row < rows.rows(); ++row) {
        entries.push_back(historyEntryAt(rows, row));
    }
    return entries;
}

HistoryMirror::Verdict HistoryMirror::checkGroup(const std::string& name, const GroupContent& content,
                                                 const platform::FileIdentity& identity,
                                                 std::int64_t readStartNs, long long labGroupId) {
    // When inUse() is false, every group is mirrored unchecked.
    if (!inUse()) {
        return Verdict::Mirror;
    }
    auto entries = labEntriesOf(name);
    auto check = history::checkGroupDigest(name, content.digest, entries);
    if (check.status != history::GroupCheck::Status::Intact) {
        // The entry of what was read may have come after the history was read: read it again.
        pass();
        entries = labEntriesOf(name);
        check = history::checkGroupDigest(name, content.digest, entries);
    }
    // A history that could not be read, or was refused, holds every group back.
    if (unreadable_) {
        return Verdict::Wait;
    }
    const history::Entry* last = lastWithContent(entries);
    if (last != nullptr && last->kind == history::kind::groupDeleted) {
        // Deleted by the program, the file not moved out yet.
        return Verdict::Wait;
    }
    if (check.status == history::GroupCheck::Status::Intact) {
        return Verdict::Mirror;
    }
    if (check.status == history::GroupCheck::Status::Pending) {
        // Stored, its entries not appended yet: the station appends them at its next start.
        return Verdict::Wait;
    }
    // What was read is one state of the file only when the file did not change while it was read, and the
    // history read after it holds the entry of that state only when the history had settled too.
    const auto now = platform::regularFileIdentity(outputFolder_ / name);
    // Wait when the file has gone or changed since it was read, or its read is not settled, or a
    // history file exists whose read was not settled.
    if (!now || *now != identity || !platform::identitySettled(identity, readStartNs, settleNs_)
        || (historyFileSeen_ && !readSettled_)) {
        return Verdict::Wait;
    }
    // An unknown group is recorded but still mirrored; any other outcome is recorded as a change
    // and refused.
    if (check.status == history::GroupCheck::Status::Unknown) {
        record({{"group-unknown", 0, 0, name, labGroupId, content.digest.contentHash,
                 name + ": no entry of the station's history names it; mirrored as it is"}});
        return Verdict::Mirror;
    }
    // The finding points at the last entry with a content hash. Its text says, by whether
    // labGroupId is nonzero, if the lab already holds earlier mirrored content.
    record({{"group-changed", last->seq, last->seq, name, labGroupId, content.digest.contentHash,
             check.text() + "; "
                 + (labGroupId != 0 ? "the lab database keeps the content it mirrored before"
                                    : "not mirrored")}});
    return Verdict::Refuse;
}

HistoryMirror::Removal HistoryMirror::groupRemoved(const std::string& name, long long labGroupId) {
    if (!inUse()) {
        return {};
    }
    // pass() runs first, so a deletion entry written just before the file went is seen.
    pass();
    if (unreadable_) {
        return {true, std::nullopt};
    }
    const auto entries = labEntriesOf(name);
    const history::Entry* last = lastWithContent(entries);
    // A recorded deletion ends the wait; the deleting user, the reason from the entry's detail and
    // its seq are returned.
    if (last != nullptr && last->kind == history::kind::groupDeleted) {
        missingSince_.erase(name);
        return {false,
                Deletion{last->user, history::detailValue(last->detail, "reason").value_or(""), last->seq}};
    }
    // A program may move a file out before it records the deletion: the entry has the settle time to come.
    const auto missing = missingSince_.emplace(name, platform::fileClockNowNs()).first;
    if ((historyFileSeen_ && !readSettled_) || platform::fileClockNowNs() - missing->second < settleNs_) {
        return {true, std::nullopt};
    }
    // With no content entry, the finding carries seq 0, which insertFindings sends as NULL.
    record({{"group-deleted-outside", last != nullptr ? last->seq : 0, last != nullptr ? last->seq : 0, name,
             labGroupId, "group " + std::to_string(labGroupId),
             name + ": removed from the output folder without a group-deleted entry"
                 + (last != nullptr ? " (last recorded by entry " + std::to_string(last->seq) + ")" : "")
                 + "; marked deleted, the lab database keeps its content"}});
    // Forgetting the name lets a later removal under the same name start its own wait.
    missingSince_.erase(name);
    return {};
}

void HistoryMirror::forgetRemovalsExcept(const std::function<bool(const std::string&)>& stillMissing) {
    // Names the caller no longer reports missing lose their first-missing time, so a name that
    // reappears and goes again waits the full settle time.
    std::erase_if(missingSince_, [&](const auto& missing) { return !stillMissing(missing.first); });
}

std::optional<HistoryMirror::Deletion> HistoryMirror::keptBeforeReplacing(const std::string& name,
                                                                          long long labGroupId,
                                                                          const std::string& mirroredHash) {
    // A group-changed finding on this lab group means its mirrored content was kept on purpose;
    // the newest finding's id goes into the reason.
    auto finding = connection_.exec("select id from history_findings where station_id = $1 and group_id = $2 "
                                    "and kind = 'group-changed' order by id desc limit 1",
                                    {stationId_, std::to_string(labGroupId)});
    if (finding.rows() == 1) {
        return Deletion{"",
                        "kept as mirrored before its file was changed outside the program (finding "
                            + finding.text(0, 0)
                            + "); replaced at the station by content its history recorded later",
                        0};
    }
    if (!inUse() || mirroredHash.empty()) {
        return std::nullopt;
    }
    // The entries of the file name's present life: a group whose content none of them recorded belongs to
    // an earlier life, which a deletion ended.
    const auto entries = labEntriesOf(name);
    const auto life = history::presentLife(entries);
    // Nothing is returned in three cases: there is no present life; the present life is every
    // entry, so there is no earlier life a deletion could have ended; or the present life recorded
    // the mirrored hash.
    if (life.empty() || life.size() == entries.size()
        || std::any_of(life.begin(), life.end(),
                       [&](const history::Entry& entry) { return entry.contentHash == mirroredHash; })) {
        return std::nullopt;
    }
    // Skipping life.size() entries from the end steps over the present life, taking it as the tail
    // of entries. The first group-deleted entry before it ended the earlier life.
    const auto ended =
        std::find_if(entries.rbegin() + static_cast<std::ptrdiff_t>(life.size()), entries.rend(),
                     [](const history::Entry& entry) { return entry.kind == history::kind::groupDeleted; });
    if (ended == entries.rend()) {
        // When there is no deletion entry, the reason names the seq of the first entry of the
        // present life.
        return Deletion{"", "replaced by the new group of entry " + std::to_string(life.front().seq), 0};
    }
    return Deletion{ended->user, history::detailValue(ended->detail, "reason").value_or(""), ended->seq};
}

} // namespace vamo::lab
