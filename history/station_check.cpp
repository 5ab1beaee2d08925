/*
 * Checks a station's history against itself and against the group files in its output folder.
 * checkChain walks entries in seq order, recomputing each entry's hash and testing its link.
 * checkGroupDigest compares a group file's content hash with the last entry of its subject that
 * recorded one; when they differ, it uses the specimen hashes recorded in the present life to say
 * which specimens or test_set rows changed. verifyStation runs both over every subject, adds files
 * the history does not name and files gone from disk, and turns each result into a VerifyFinding.
 * findByCheckCode finds entries by a content-hash prefix and checks the file each one points to.
 * Group files are read through readGroup, which turns any exception into error text, so a bad file
 * gives an Unreadable result instead of ending a whole check.
 */
#include "history/station_check.h"

#include "history/detail_json.h"
#include "platform/ascii_text.h"
#include "platform/number_text.h"
#include "storage/database_error.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <system_error>

namespace vamo::history {
namespace {

// One seq gives "entry 5"; a range gives "entries 4-6", which is how a Missing finding names
// expectedSeq up to the seq before the entry found.
std::string entryRange(std::int64_t first, std::int64_t last) {
    return first == last ? "entry " + std::to_string(first)
                         : "entries " + std::to_string(first) + "-" + std::to_string(last);
}

// Joins the numbers with ", " after a singular or plural word: {2} gives "specimen 2", {1, 3}
// gives "specimens 1, 3". Its only caller passes a non-empty list.
std::string specimenList(const std::vector<int>& specimens) {
    std::string text = specimens.size() == 1 ? "specimen " : "specimens ";
    for (std::size_t i = 0; i < specimens.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(specimens[i]);
    }
    return text;
}

// Lowers only A-Z, byte by byte, which is enough for hex digits; every other byte passes
// unchanged.
std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The last entry that recorded a content hash.
const Entry* lastWithContent(const std::vector<Entry>& entries) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->contentHash.empty()) {
            return &*it;
        }
    }
    return nullptr;
}

// Splits on whitespace as stream extraction does, so runs of spaces and leading or trailing blanks
// give no empty words.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string word; in >> word;) {
        result.push_back(word);
    }
    return result;
}

// A specimen number must be a whole number of at least 1; unparsable text, zero and negatives give
// nullopt, so detail items carrying them are dropped.
std::optional<int> specimenNumber(std::string_view text) {
    const auto number = platform::parseInteger(text);
    if (!number || *number < 1) {
        return std::nullopt;
    }
    return number;
}

// Reads a group file as it is now.
struct ReadGroup {
    // Set when the file opened and was digested; otherwise error holds the exception's message.
    std::optional<GroupDigest> digest;
    std::string error;
};
// Any std::exception from opening or digesting, such as a file that is not a database, comes back
// as text instead of propagating, so one bad file does not end a station-wide check.
ReadGroup readGroup(const std::filesystem::path& file) {
    try {
        auto database = storage::Database::open(file.string());
        return {digestGroup(database), {}};
    } catch (const std::exception& error) {
        return {std::nullopt, error.what()};
    }
}

// last is the subject's last entry of any kind, not only one with a content hash. With no entries
// it stays empty.
GroupCheck unreadable(std::string subject, std::string error, const std::vector<Entry>& entries) {
    GroupCheck check;
    check.status = GroupCheck::Status::Unreadable;
    check.subject = std::move(subject);
    check.error = std::move(error);
    if (!entries.empty()) {
        check.last = entries.back();
    }
    return check;
}

// Groups entries by subject and keeps input order, so each list stays in seq order when the input
// is. Entries with an empty subject are left out. Map order makes callers visit subjects
// alphabetically.
std::map<std::string, std::vector<Entry>> entriesBySubject(const std::vector<Entry>& entries) {
    std::map<std::string, std::vector<Entry>> bySubject;
    for (const auto& entry : entries) {
        if (!entry.subject.empty()) {
            bySubject[entry.subject].push_back(entry);
        }
    }
    return bySubject;
}

// BrokenLink falls through the switch to EntryLinkBroken.
VerifyFinding::Kind findingKind(ChainFinding::Kind kind) {
    switch (kind) {
    case ChainFinding::Kind::Missing:
        return VerifyFinding::Kind::EntryMissing;
    case ChainFinding::Kind::Changed:
        return VerifyFinding::Kind::EntryChanged;
    case ChainFinding::Kind::BrokenLink:
        break;
    }
    return VerifyFinding::Kind::EntryLinkBroken;
}

// Entries of a group that found its file changed before they wrote to it (detail content_before).
void checkContentBefore(const std::string& subject, const std::vector<Entry>& life,
                        std::vector<VerifyFinding>& findings) {
    // previous is the last entry so far that recorded a content hash; entries without one do not
    // move it. Example: entry 10 (hash A), entry 11 (no hash), then entry 12 with content_before B
    // reports a change between entry 10 and entry 12.
    const Entry* previous = nullptr;
    for (const auto& entry : life) {
        // The first entry of the life has nothing before it, so its content_before is never
        // compared.
        if (previous != nullptr) {
            if (const auto before = detailValue(entry.detail, "content_before");
                before && *before != previous->contentHash) {
                // found_changed, when recorded, is added in parentheses to the finding's text
                // exactly as stored.
                const auto found = detailValue(entry.detail, "found_changed");
                findings.push_back({VerifyFinding::Kind::FileChangedBetween, subject, entry.seq,
                                    subject + ": changed outside the program between entry "
                                        + std::to_string(previous->seq) + " and entry "
                                        + std::to_string(entry.seq) + (found ? " (" + *found + ")" : "")});
            }
        }
        if (!entry.contentHash.empty()) {
            previous = &entry;
        }
    }
}

} // namespace

// Missing names the whole range seq..lastSeq; the other kinds name one entry.
std::string ChainFinding::text() const {
    switch (kind) {
    case Kind::Missing:
        return entryRange(seq, lastSeq) + " missing";
    case Kind::Changed:
        return "entry " + std::to_string(seq) + " changed (its hash does not match its content)";
    case Kind::BrokenLink:
        break;
    }
    return "entry " + std::to_string(seq)
           + " does not follow the entry before it (an entry changed, inserted or "
             "removed)";
}

std::vector<ChainFinding> checkChain(const std::vector<Entry>& entries, const Entry* before) {
    std::vector<ChainFinding> findings;
    // Without before, the chain must start at seq 1 linked to kNoHash, the same start that
    // appendEntry gives the first entry of an empty history.
    std::int64_t expectedSeq = before != nullptr ? before->seq + 1 : 1;
    std::string expectedLink = before != nullptr ? before->entryHash : std::string(kNoHash);
    for (const auto& entry : entries) {
        // A seq at or below one already passed (a duplicate or out-of-order entry) is reported as
        // a broken link and skipped. The expected seq and link are left as they were, so later
        // entries are still checked against the last entry accepted.
        if (entry.seq < expectedSeq) {
            findings.push_back({ChainFinding::Kind::BrokenLink, entry.seq, entry.seq});
            continue;
        }
        // A gap means entries are missing: with 3 expected and entry 6 found, entries 3-5 are
        // reported missing.
        const bool gap = entry.seq > expectedSeq;
        if (gap) {
            findings.push_back({ChainFinding::Kind::Missing, expectedSeq, entry.seq - 1});
        }
        // A recomputed hash that differs means the entry's own fields changed, and its link is
        // then not reported as well. After a gap the link is not checked either, since the entry
        // it should name is the missing one.
        if (entryHash(entry) != entry.entryHash) {
            findings.push_back({ChainFinding::Kind::Changed, entry.seq, entry.seq});
        } else if (!gap && entry.previousHash != expectedLink) {
            findings.push_back({ChainFinding::Kind::BrokenLink, entry.seq, entry.seq});
        }
        // The stored entryHash, not the recomputed one, becomes the expected link. So an entry
        // whose fields were edited but whose stored hash was kept does not also break the link of
        // the entry after it.
        expectedSeq = entry.seq + 1;
        expectedLink = entry.entryHash;
    }
    return findings;
}

// Entries are read in order, and each later value overwrites an earlier one for the same specimen,
// so the latest entry wins. Details that do not parse are skipped.
RecordedSpecimens recordedSpecimens(const std::vector<Entry>& presentLifeEntries) {
    RecordedSpecimens recorded;
    for (const auto& entry : presentLifeEntries) {
        const auto members = parseDetail(entry.detail);
        if (!members) {
            continue;
        }
        // Building the map from the parsed members keeps the first of any key repeated in one
        // detail and allows lookup by key.
        std::map<std::string, std::string> values(members->begin(), members->end());
        if (const auto list = values.find("specimen_hashes"); list != values.end()) {
            // specimen_hashes items have the form "k:hash"; an item without a colon or with a bad
            // number is ignored. For example, "1:ab 2:cd" records hashes for specimens 1 and 2.
            for (const auto& item : words(list->second)) {
                const auto colon = item.find(':');
                const auto k = specimenNumber(item.substr(0, colon));
                if (colon != std::string::npos && k) {
                    recorded.hashes[*k] = item.substr(colon + 1);
                }
            }
        }
        if (const auto list = values.find("curve_digests"); list != values.end()) {
            for (const auto& item : words(list->second)) {
                const auto first = item.find(':');
                // When there is no first colon, searching from npos also yields npos, so the item
                // is skipped below without a search from past the end.
                const auto second = item.find(':', first == std::string::npos ? first : first + 1);
                if (first == std::string::npos || second == std::string::npos) {
                    continue;
                }
                const auto k = specimenNumber(item.substr(0, first));
                // The points count lies between the two colons and the digest is everything after
                // the second: "2:150:ef" gives specimen 2, 150 points and digest "ef".
                const auto points = platform::parseInteger64(item.substr(first + 1, second - first - 1));
                if (k && points) {
                    recorded.curves[*k] = {*points, item.substr(second + 1)};
                }
            }
        }
        // Single-specimen keys are applied after the lists of the same entry, so they win over
        // them. Without a valid specimen number the entry adds nothing more.
        const auto specimen = values.find("specimen");
        if (specimen == values.end()) {
            continue;
        }
        const auto k = specimenNumber(specimen->second);
        if (!k) {
            continue;
        }
        if (const auto hash = values.find("specimen_hash"); hash != values.end()) {
            recorded.hashes[*k] = hash->second;
        }
        const auto points = values.find("points");
        const auto digest = values.find("curve_digest");
        // A curve is recorded only when both points and curve_digest are present and points
        // parses.
        if (points != values.end() && digest != values.end()) {
            if (const auto count = platform::parseInteger64(points->second)) {
                recorded.curves[*k] = {*count, digest->second};
            }
        }
    }
    return recorded;
}

// Writes the "1:<hash> 2:<hash>" form that recordedSpecimens reads back, in the order of
// group.specimens.
std::string specimenHashList(const GroupDigest& group) {
    std::string list;
    for (const auto& specimen : group.specimens) {
        list += (list.empty() ? "" : " ") + std::to_string(specimen.number) + ":" + specimen.hash;
    }
    return list;
}

// Same form with the points count added. Specimens without a curve are left out, so this list can
// be shorter than specimenHashList's, or empty.
std::string curveDigestList(const GroupDigest& group) {
    std::string list;
    for (const auto& specimen : group.specimens) {
        if (specimen.curve) {
            list += (list.empty() ? "" : " ") + std::to_string(specimen.number) + ":"
                    + std::to_string(specimen.curve->points) + ":" + specimen.curve->digest;
        }
    }
    return list;
}

// Either part may be empty; with neither, the result is empty and GroupCheck::text leaves out the
// parentheses.
std::string changedParts(const GroupCheck& check) {
    std::string what;
    if (!check.changedSpecimens.empty()) {
        what = specimenList(check.changedSpecimens);
    }
    if (check.otherValuesChanged) {
        what += std::string(what.empty() ? "" : "; ") + "its test_set rows";
    }
    return what;
}

std::string GroupCheck::text() const {
    switch (status) {
    case Status::Intact:
        return subject + ": intact (check code " + checkCode(contentHash) + ")";
    case Status::ChangedOutside: {
        const std::string what = changedParts(*this);
        return subject + ": changed outside the program" + (what.empty() ? "" : " (" + what + ")")
               + (last ? ", last recorded by entry " + std::to_string(last->seq) : "");
    }
    case Status::Pending: {
        // Reads the last pending entry, so a Pending check must carry at least one; that entry
        // names the change still waiting.
        const auto& waiting = pending.entries.back();
        return subject + ": its last change (" + waiting.kind + ", " + waiting.time
               + ") is not in the history yet; the station appends it when it starts";
    }
    case Status::Unknown:
        return subject + ": not in the history";
    case Status::Unreadable:
        break;
    }
    return subject + ": cannot be read as a group file: " + error;
}

GroupCheck checkGroupDigest(std::string subject, const GroupDigest& digest,
                            const std::vector<Entry>& entriesOfSubject) {
    GroupCheck check;
    check.subject = std::move(subject);
    check.contentHash = digest.contentHash;
    // The reference is the subject's last entry with a content hash. Any later entries without one
    // do not change what the file is expected to hold.
    const Entry* reference = lastWithContent(entriesOfSubject);
    // No entry records content for this subject, so the status is Unknown; contentHash still holds
    // the file's own hash.
    if (reference == nullptr) {
        check.status = GroupCheck::Status::Unknown;
        return check;
    }
    check.last = *reference;
    if (digest.contentHash == reference->contentHash) {
        check.status = GroupCheck::Status::Intact;
        return check;
    }
    // A different hash may still be a change the program made whose entries have not been appended
    // yet; pendingWaits decides this from the subject's entries and the current hash.
    if (digest.pending
        && pendingWaits(*digest.pending, check.subject, entriesOfSubject, digest.contentHash)) {
        check.status = GroupCheck::Status::Pending;
        check.pending = *digest.pending;
        return check;
    }
    check.status = GroupCheck::Status::ChangedOutside;
    // Only the present life is used, so specimen hashes recorded before the group was last created
    // or adopted are never compared.
    const RecordedSpecimens recorded = recordedSpecimens(presentLife(entriesOfSubject));
    // Numbers come from both sides, in ascending order. A specimen found only in the file, only in
    // the record, or in both with different hashes counts as changed.
    std::set<int> numbers;
    for (const auto& specimen : digest.specimens) {
        numbers.insert(specimen.number);
    }
    for (const auto& [k, hash] : recorded.hashes) {
        numbers.insert(k);
    }
    // recordedHashes gathers the recorded hashes in ascending specimen number and skips specimens
    // the record lacks.
    std::vector<std::string> recordedHashes;
    for (const int k : numbers) {
        const auto* actual = digest.specimen(k);
        const auto wanted = recorded.hashes.find(k);
        if (wanted != recorded.hashes.end()) {
            recordedHashes.push_back(wanted->second);
        }
        if (actual == nullptr || wanted == recorded.hashes.end() || actual->hash != wanted->second) {
            check.changedSpecimens.push_back(k);
        }
    }
    // The test_set rows are changed too unless the recorded specimens with them give the recorded hash.
    check.otherValuesChanged = groupContentHash(digest.testSet, recordedHashes) != reference->contentHash;
    return check;
}

// The subject is the file name alone, so a file is matched to entries by its name wherever it
// lies.
GroupCheck checkGroupFile(const StationHistory& history, const std::filesystem::path& groupFile) {
    const std::string subject = groupSubject(groupFile);
    const auto entries = history.entriesFor(subject);
    const ReadGroup read = readGroup(groupFile);
    if (!read.digest) {
        return unreadable(subject, read.error, entries);
    }
    return checkGroupDigest(subject, *read.digest, entries);
}

// A relative name is taken inside output/, and an absolute one is used as it is. With no history
// file, the digest is checked against no entries, which gives Unknown, or Unreadable when the file
// cannot be read. An error opening the history propagates.
GroupCheck checkGroupFile(const std::filesystem::path& stationFolder, const std::filesystem::path& fileName) {
    const auto file = fileName.is_absolute() ? fileName : stationFolder / "output" / fileName;
    const auto history = StationHistory::openExisting(stationFolder);
    if (!history) {
        const ReadGroup read = readGroup(file);
        if (!read.digest) {
            return unreadable(groupSubject(file), read.error, {});
        }
        return checkGroupDigest(groupSubject(file), *read.digest, {});
    }
    return checkGroupFile(*history, file);
}

// An iteration error, including a missing output folder, ends the scan quietly and returns the
// names found so far.
std::vector<std::string> groupFileNames(const std::filesystem::path& stationFolder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(stationFolder / "output", error), end; !error && it != end;
         it.increment(error)) {
        // A file whose type cannot be read counts as not regular and is skipped.
        std::error_code ignored;
        if (!it->is_regular_file(ignored)) {
            continue;
        }
        const std::string name = it->path().filename().string();
        // A name needs at least one character before ".mdb", whose case is ignored. Dot files are
        // skipped, as are Normal.mdb and history.mdb in any letter case.
        if (name.starts_with('.') || name.size() <= 4
            || !platform::equalsIgnoringCase(std::string_view(name).substr(name.size() - 4), ".mdb")
            || platform::equalsIgnoringCase(name, "Normal.mdb")
            || platform::equalsIgnoringCase(name, "history.mdb")) {
            continue;
        }
        names.push_back(name);
    }
    // Sorting gives reports a fixed order of files.
    std::sort(names.begin(), names.end());
    return names;
}

// The date text is used exactly as given, with no check of its form.
std::string deletedFolderFor(std::string_view date) {
    return "deleted/" + std::string(date);
}

// The "file" key wins when present. Otherwise the path is <folder>/<subject> under output/, and a
// deletion without a folder key points at output/<subject>.
std::filesystem::path deletedGroupPath(const std::filesystem::path& stationFolder, const Entry& deletion) {
    if (const auto file = detailValue(deletion.detail, kDeletedFileKey)) {
        return stationFolder / "output" / std::filesystem::path(*file);
    }
    const auto folder = detailValue(deletion.detail, kDeletedFolderKey).value_or("");
    return stationFolder / "output" / std::filesystem::path(folder) / deletion.subject;
}

// Kinds are counted, then listed in the fixed order of names, skipping kinds with no finding. For
// example: "... NOT intact: 1 entries missing, 2 files changed outside the program".
std::string VerifyReport::summary() const {
    std::string text =
        "history: " + std::to_string(entries) + " entries, " + std::to_string(groups) + " groups: ";
    if (intact()) {
        return text + "intact";
    }
    std::map<VerifyFinding::Kind, int> counts;
    for (const auto& finding : findings) {
        ++counts[finding.kind];
    }
    const std::pair<VerifyFinding::Kind, const char*> names[] = {
        {VerifyFinding::Kind::NoHistory, "no history"},
        {VerifyFinding::Kind::HistoryUnreadable, "history unreadable"},
        {VerifyFinding::Kind::EntryMissing, "entries missing"},
        {VerifyFinding::Kind::EntryChanged, "entries changed"},
        {VerifyFinding::Kind::EntryLinkBroken, "links broken"},
        {VerifyFinding::Kind::FileChanged, "files changed outside the program"},
        {VerifyFinding::Kind::FileChangedBetween, "changes outside the program between entries"},
        {VerifyFinding::Kind::FileDeleted, "files deleted outside the program"},
        {VerifyFinding::Kind::FileUnknown, "files not in the history"},
        {VerifyFinding::Kind::FileUnreadable, "files unreadable"},
        {VerifyFinding::Kind::EntryPending, "changes waiting for their entries"},
    };
    std::string counted;
    for (const auto& [kindOf, name] : names) {
        if (const auto found = counts.find(kindOf); found != counts.end()) {
            counted += (counted.empty() ? "" : ", ") + std::to_string(found->second) + " " + name;
        }
    }
    return text + "NOT intact: " + counted;
}

VerifyReport verifyStation(const std::filesystem::path& stationFolder) {
    VerifyReport report;
    const auto files = groupFileNames(stationFolder);
    // Every group file starts as unnamed. A subject whose last content entry is not a deletion
    // removes its name, and whatever is left is reported as FileUnknown.
    std::set<std::string> unnamed(files.begin(), files.end());
    std::vector<Entry> entries;
    // A missing or unreadable history becomes a finding, not an error. entries then stay empty,
    // the chain and subject checks below find nothing, and every group file is reported as
    // unknown.
    try {
        const auto history = StationHistory::openExisting(stationFolder);
        if (!history) {
            report.findings.push_back(
                {VerifyFinding::Kind::NoHistory, "", 0,
                 "no history: " + historyFile(stationFolder).string() + " does not exist"});
        } else {
            entries = history->entriesFrom(1);
        }
    } catch (const std::exception& error) {
        report.findings.push_back({VerifyFinding::Kind::HistoryUnreadable, "", 0,
                                   std::string("the history cannot be read: ") + error.what()});
    }
    report.entries = static_cast<std::int64_t>(entries.size());
    // The chain is checked from entry 1 with no earlier entry. Each chain finding becomes a
    // station finding without a subject.
    for (const auto& finding : checkChain(entries)) {
        report.findings.push_back({findingKind(finding.kind), "", finding.seq, finding.text()});
    }

    for (const auto& [subject, ofSubject] : entriesBySubject(entries)) {
        // A subject with no entry that records a content hash is skipped entirely, and a file of
        // that name stays unnamed.
        const Entry* reference = lastWithContent(ofSubject);
        if (reference == nullptr) {
            continue;
        }
        // A group whose last content entry is a deletion is not counted and keeps its name in
        // unnamed. A file of that name in output/ is then reported as unknown, while the deleted
        // file is looked for where the deletion put it.
        const bool deleted = reference->kind == kind::groupDeleted;
        if (!deleted) {
            unnamed.erase(subject);
            ++report.groups;
        }
        const auto file =
            deleted ? deletedGroupPath(stationFolder, *reference) : stationFolder / "output" / subject;
        std::error_code ignored;
        // exists returns false on error, so a file whose state cannot be read counts as gone.
        if (!std::filesystem::exists(file, ignored)) {
            report.findings.push_back(
                {VerifyFinding::Kind::FileDeleted, subject, reference->seq,
                 subject + ": deleted outside the program"
                     + (deleted ? " (from " + file.parent_path().string() + ", where entry "
                                      + std::to_string(reference->seq) + " moved it)"
                                : " (last recorded by entry " + std::to_string(reference->seq) + ")")});
        } else {
            // Intact files add nothing; Unknown cannot occur here because the subject has a
            // reference entry.
            const ReadGroup read = readGroup(file);
            const GroupCheck check = read.digest ? checkGroupDigest(subject, *read.digest, ofSubject)
                                                 : unreadable(subject, read.error, ofSubject);
            if (check.status == GroupCheck::Status::ChangedOutside) {
                report.findings.push_back(
                    {VerifyFinding::Kind::FileChanged, subject, reference->seq, check.text()});
            } else if (check.status == GroupCheck::Status::Unreadable) {
                report.findings.push_back(
                    {VerifyFinding::Kind::FileUnreadable, subject, reference->seq, check.text()});
            } else if (check.status == GroupCheck::Status::Pending) {
                report.findings.push_back(
                    {VerifyFinding::Kind::EntryPending, subject, reference->seq, check.text()});
            }
        }
        // This runs for every subject with a reference, deleted or not, whatever state its file is
        // in.
        checkContentBefore(subject, presentLife(ofSubject), report.findings);
    }
    // unnamed is a set, so unknown files are reported in sorted order.
    for (const auto& subject : unnamed) {
        report.findings.push_back({VerifyFinding::Kind::FileUnknown, subject, 0,
                                   subject + ": a group file the history does not know"});
    }
    return report;
}

std::string CheckCodeMatch::text() const {
    std::string text = subject + ": check code " + checkCode(entry.contentHash) + " recorded by entry "
                       + std::to_string(entry.seq) + " (" + entry.kind + ", " + entry.time
                       + (entry.user.empty() ? "" : ", " + entry.user) + "): ";
    // matches means the file holds exactly the content the found entry recorded. When that entry
    // is not the latest, the text adds the later entry the program made.
    if (matches) {
        text += "the record matches";
        if (!latest) {
            text += ", but the program changed the group later (entry " + std::to_string(check.last->seq)
                    + ", " + check.last->kind + ")";
        } else if (check.last && check.last->kind == kind::groupDeleted) {
            text += "; the group was deleted (entry " + std::to_string(check.last->seq) + "), its file is "
                    + file.string();
        }
        return text;
    }
    // "missing" is the error findByCheckCode sets when the file does not exist, which tells a gone
    // file apart from one that cannot be read.
    if (check.status == GroupCheck::Status::Unreadable && check.error == "missing") {
        return text + "the record does not match: the group file " + file.string() + " is gone";
    }
    // The file holds what the latest entry recorded, not what the found one did, so the text names
    // that later entry and the current check code.
    if (!latest && check.status == GroupCheck::Status::Intact) {
        return text + "the record does not match: the program changed the group later (entry "
               + std::to_string(check.last->seq) + ", " + check.last->kind + "), now check code "
               + checkCode(check.contentHash);
    }
    return text + "the record does not match: " + check.text();
}

bool isCheckCodeText(std::string_view code) {
    // Accepts from 8 up to kNoHash.size() hex digits in either case; any other text is not a code.
    if (code.size() < 8 || code.size() > kNoHash.size()) {
        return false;
    }
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

std::vector<CheckCodeMatch> findByCheckCode(const std::filesystem::path& stationFolder,
                                            std::string_view code) {
    std::vector<CheckCodeMatch> matches;
    // Text that cannot be a code gives no matches, and so does a station without a history.
    if (!isCheckCodeText(code)) {
        return matches;
    }
    // The code is lowered before the case-sensitive prefix compare below, so a code typed in
    // either case gives the same result.
    const std::string prefix = lowerAscii(code);
    const auto history = StationHistory::openExisting(stationFolder);
    if (!history) {
        return matches;
    }
    for (const auto& [subject, ofSubject] : entriesBySubject(history->entriesFrom(1))) {
        const Entry* found = nullptr;
        // Keeps the last entry whose hash begins with the code. With at least 8 digits the prefix
        // is never empty, so the found entry has a content hash and lastWithContent below always
        // finds an entry.
        for (const auto& entry : ofSubject) {
            if (entry.contentHash.starts_with(prefix)) {
                found = &entry;
            }
        }
        if (found == nullptr) {
            continue;
        }
        const Entry* reference = lastWithContent(ofSubject);
        CheckCodeMatch match;
        match.subject = subject;
        match.entry = *found;
        // latest is true when the found entry is itself the reference, compared by seq.
        match.latest = reference->seq == found->seq;
        // The file is the one the reference entry points at: in output/ for a live group, or where
        // the deletion moved it for a deleted one.
        match.file = reference->kind == kind::groupDeleted ? deletedGroupPath(stationFolder, *reference)
                                                           : stationFolder / "output" / subject;
        std::error_code ignored;
        if (!std::filesystem::exists(match.file, ignored)) {
            // A missing file is marked Unreadable with the error "missing", and last is reset to
            // the reference entry; matches stays false.
            match.check = unreadable(subject, "missing", ofSubject);
            match.check.last = *reference;
        } else {
            const ReadGroup read = readGroup(match.file);
            match.check = read.digest ? checkGroupDigest(subject, *read.digest, ofSubject)
                                      : unreadable(subject, read.error, ofSubject);
            // matches compares the current content hash with the found entry's hash, not with the
            // latest entry's.
            match.matches = read.digest && read.digest->contentHash == found->contentHash;
        }
        matches.push_back(std::move(match));
    }
    return matches;
}

} // namespace vamo::history
