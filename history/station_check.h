#pragma once

#include "history/group_hash.h"
#include "history/station_history.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The checks of a station's history: the chain of its entries, each group file against the last entry
// that names it, and the whole station (vamodesk --verify).
namespace vamo::history {

// What is wrong with a chain of entries.
struct ChainFinding {
    enum class Kind {
        Missing, // entries seq..lastSeq are not there
        Changed, // the entry's hash does not match its content
        BrokenLink, // the entry does not name the hash of the entry before it (changed, inserted, removed)
    };
    Kind kind = Kind::Changed;
    std::int64_t seq = 0;
    std::int64_t lastSeq = 0;

    // "entry 7 changed", "entries 4-6 missing", ...
    std::string text() const;
};

// Checks entries in seq order. Without `before` the chain must begin with entry 1 (previous hash 64
// zeros); with it (the last entry already checked, as a mirror that receives the rest has it) the first
// entry must follow it.
std::vector<ChainFinding> checkChain(const std::vector<Entry>& entries, const Entry* before = nullptr);

// The specimen hashes the entries of a group's present life recorded, by specimen number (the latest
// entry wins), and the curves they recorded.
struct RecordedSpecimens {
    std::map<int, std::string> hashes;
    std::map<int, KnownCurve> curves;
};
RecordedSpecimens recordedSpecimens(const std::vector<Entry>& presentLifeEntries);

// The specimen hashes and curves of an adopted group as its detail carries them (keys "specimen_hashes":
// "1:<hex> 2:<hex>", "curve_digests": "1:<points>:<hex> 2:...").
std::string specimenHashList(const GroupDigest& group);
std::string curveDigestList(const GroupDigest& group);

// A group file against the history.
struct GroupCheck {
    enum class Status {
        Intact, // its content is what its last entry recorded
        ChangedOutside, // its content is not: changed outside the program
        Pending, // its content is what the entries of its last change record, not yet in the history
        Unknown, // no entry names it
        Unreadable, // it cannot be read as a group file
    };
    Status status = Status::Unknown;
    std::string subject;
    std::string contentHash; // of the file as it is ("" when unreadable)
    std::optional<Entry> last; // the last entry naming it
    std::vector<int> changedSpecimens; // of a file changed outside the program
    bool otherValuesChanged = false; // changed outside, but no specimen: its test_set rows
    std::string error; // why it is unreadable
    PendingEntries pending; // of a file whose last change waits for its entries

    // One line: "SNKY-1$28.mdb: changed outside the program (specimen 2)", "... : intact", ...
    std::string text() const;
};

// What a file changed outside the program differs in: "specimen 2", "specimens 1, 3; its test_set rows".
std::string changedParts(const GroupCheck& check);

// Checks the group file `fileName` (a name in output/, or a path) of the station against its history:
// every value of the file is read. Unknown when the station has no history. Throws only when the
// history cannot be read.
GroupCheck checkGroupFile(const std::filesystem::path& stationFolder, const std::filesystem::path& fileName);
GroupCheck checkGroupFile(const StationHistory& history, const std::filesystem::path& groupFile);
// The same for a file already read (its digest) against the entries that name it.
GroupCheck checkGroupDigest(std::string subject, const GroupDigest& digest,
                            const std::vector<Entry>& entriesOfSubject);

// The group files in the station's output folder: the files "*.mdb" directly in it but the summary
// database, the history and the temporary files ("." at the start).
std::vector<std::string> groupFileNames(const std::filesystem::path& stationFolder);

// The folder (relative to output/) a group-deleted entry names, where its file went: detail key "folder".
inline constexpr std::string_view kDeletedFolderKey = "folder";
// The file (relative to output/) a group-deleted entry names when the file's name there is not its
// subject's (the record browser gives a name taken already a suffix): detail key "file".
inline constexpr std::string_view kDeletedFileKey = "file";
// output/deleted/<yyyy-MM-dd>/ relative to output/, for a group deleted on that day.
std::string deletedFolderFor(std::string_view date);
// Where the file of a group-deleted entry lies: the file it names, else its folder and subject.
std::filesystem::path deletedGroupPath(const std::filesystem::path& stationFolder, const Entry& deletion);

struct VerifyFinding {
    enum class Kind {
        NoHistory,
        HistoryUnreadable,
        EntryMissing,
        EntryChanged,
        EntryLinkBroken,
        FileChanged, // changed outside the program (as it is now)
        FileChangedBetween, // found changed by the program before one of its entries
        FileDeleted, // gone without a group-deleted entry
        FileUnknown, // a group file no entry names
        FileUnreadable,
        EntryPending, // a file's last change whose entries are not in the history yet
    };
    Kind kind = Kind::FileChanged;
    std::string subject;
    std::int64_t seq = 0;
    std::string text;
};

struct VerifyReport {
    std::vector<VerifyFinding> findings;
    std::int64_t entries = 0;
    std::int64_t groups = 0; // the groups the history has in output/

    bool intact() const { return findings.empty(); }
    // "history: N entries, M groups: intact", or the counts of what was found.
    std::string summary() const;
};

// Checks the whole station: the chain, every group file the history names against its last entry
// (reading every value), group files it does not name, files gone without a deletion, and files the
// program found changed before it wrote to them.
VerifyReport verifyStation(const std::filesystem::path& stationFolder);

// A group found by its check code.
struct CheckCodeMatch {
    std::string subject;
    Entry entry; // the last entry whose content hash begins with the code
    bool latest = false; // it is the group's last entry with a content hash
    GroupCheck check; // the file as it is now
    std::filesystem::path file;
    bool matches = false; // the file holds exactly the record the code names

    std::string text() const;
};

// Whether `code` can be a check code: 8 to 64 hex digits (any case).
bool isCheckCodeText(std::string_view code);
// The groups whose entries recorded a content hash beginning with `code` (case-insensitive, at least 8
// hex digits), each with what its file holds now.
std::vector<CheckCodeMatch> findByCheckCode(const std::filesystem::path& stationFolder,
                                            std::string_view code);

} // namespace vamo::history
