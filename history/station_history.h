#pragma once

#include "platform/file_identity.h"
#include "storage/database.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The station history: an append-only log of every event that makes or changes a record, in the station
// folder (output/history.mdb), each entry chained to the one before it by its hash, so that a removed,
// inserted or edited entry breaks the chain.
//
//   history(seq INTEGER PRIMARY KEY,   -- 1, 2, 3, ... without gaps
//           time TEXT,                 -- local time "yyyy-MM-dd HH:mm:ss"
//           user TEXT,                 -- the logged-on user ("" when none)
//           station TEXT,              -- the station identity text (stationText)
//           kind TEXT,                 -- the kind of event (kinds below)
//           subject TEXT,              -- a group file's name relative to output/, or ""
//           detail TEXT,               -- a flat JSON object, keys in a fixed order per kind
//           content_hash TEXT,         -- the subject group's content hash after the event, or ""
//           previous_hash TEXT,        -- entry_hash of entry seq-1; 64 zeros for seq 1
//           entry_hash TEXT)           -- entryHash() of the entry
//   index history_subject on history(subject)
//
// The file keeps a write-ahead log: an entry costs one sync. The entries of a change to a group file
// are first written into the group file with the change (pending_entries.h).
namespace vamo::history {

namespace kind {
inline constexpr std::string_view historyStarted = "history-started";
inline constexpr std::string_view logOn = "log-on";
inline constexpr std::string_view logOff = "log-off";
inline constexpr std::string_view logOnRefused = "log-on-refused";
inline constexpr std::string_view methodChosen = "method-chosen";
inline constexpr std::string_view groupCreated = "group-created";
inline constexpr std::string_view specimenStored = "specimen-stored";
inline constexpr std::string_view specimenKept = "specimen-kept";
inline constexpr std::string_view keptSpecimenStored = "kept-specimen-stored";
inline constexpr std::string_view keptSpecimenDiscarded = "kept-specimen-discarded";
inline constexpr std::string_view groupEvaluated = "group-evaluated";
inline constexpr std::string_view groupEvaluatedAgain = "group-evaluated-again";
inline constexpr std::string_view testedCountSet = "tested-count-set";
inline constexpr std::string_view groupDeleted = "group-deleted";
inline constexpr std::string_view groupRestored = "group-restored";
inline constexpr std::string_view groupAdopted = "group-adopted";
inline constexpr std::string_view headingsEdited = "headings-edited";
inline constexpr std::string_view userAdded = "user-added";
inline constexpr std::string_view userRemoved = "user-removed";
inline constexpr std::string_view userChanged = "user-changed";
inline constexpr std::string_view settingChanged = "setting-changed";
} // namespace kind

struct Entry {
    std::int64_t seq = 0;
    std::string time, user, station, kind, subject, detail, contentHash, previousHash, entryHash;

    friend bool operator==(const Entry&, const Entry&) = default;
};

struct NewEntry {
    std::string user, station, kind, subject, detail, contentHash;
    std::string time = {}; // "yyyy-MM-dd HH:mm:ss"; "" for the time of appending

    friend bool operator==(const NewEntry&, const NewEntry&) = default;
};

struct PendingEntries;

// SHA-256 over seq (decimal), time, user, station, kind, subject, detail, content_hash and previous_hash,
// each length-prefixed (FieldHash), as 64 hex digits.
std::string entryHash(const Entry& entry);

// output/history.mdb of the station folder.
std::filesystem::path historyFile(const std::filesystem::path& stationFolder);

// What tells one state of a station's history from another without reading it: the identities of the file
// and of its write-ahead log, which holds the latest entries until they are folded into the file.
struct HistoryIdentity {
    platform::FileIdentity file;
    std::optional<platform::FileIdentity> log;

    friend bool operator==(const HistoryIdentity&, const HistoryIdentity&) = default;
};
// None when the station has no history file.
std::optional<HistoryIdentity> historyIdentity(const std::filesystem::path& stationFolder);
// platform::identitySettled for both files.
bool identitySettled(const HistoryIdentity& identity, std::int64_t readStartNs, std::int64_t settleNs);

// The station identity text of the entries: the unit and device names and the device number of
// shangchuan/pz_set.ini, joined by "/" ("" when none is set or the file cannot be read).
std::string stationText(const std::filesystem::path& stationFolder);

class StationHistory {
public:
    // Opens the station's history, making it empty when it does not exist yet (whole or not at all).
    static StationHistory open(const std::filesystem::path& stationFolder);
    // Opens it only when it exists.
    static std::optional<StationHistory> openExisting(const std::filesystem::path& stationFolder);

    // Appends one entry in a transaction of its own: after a crash the entry is there whole or not at
    // all. The time is now; seq and the hashes follow the last entry.
    Entry append(const NewEntry& entry);
    // Appends the entries in order in one transaction: all of them or none.
    std::vector<Entry> append(const std::vector<NewEntry>& entries);
    // Appends the pending entries of a group file in one transaction, when they still follow the last
    // entry of their subject; none when they were appended before.
    std::vector<Entry> appendPending(const PendingEntries& pending);

    std::vector<Entry> entriesFor(std::string_view subject) const;
    std::optional<Entry> lastFor(std::string_view subject) const;
    // The entries from `seq` on, in order (every entry from 1).
    std::vector<Entry> entriesFrom(std::int64_t seq) const;
    // The number of the last entry; 0 when there is none.
    std::int64_t lastSeq() const;

    const std::string& path() const { return database_.path(); }

private:
    explicit StationHistory(storage::Database database) : database_(std::move(database)) {}

    mutable storage::Database database_;
};

// One connection to a station's history, kept open by its owner (a plug-in, from its load to its
// unload): a history opened for each entry would cost a sync of the whole file when it is closed again.
// Opened again when the station folder changes or the file was replaced.
class HistoryConnection {
public:
    StationHistory& at(const std::filesystem::path& stationFolder);

private:
    std::optional<StationHistory> history_;
    std::filesystem::path file_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

// The subject of a group file: its name relative to output/.
std::string groupSubject(const std::filesystem::path& groupFile);

// The entries of the subject's present life: from its last group-created or group-adopted entry on
// (a name used again after a deletion starts a new group).
std::vector<Entry> presentLife(const std::vector<Entry>& entriesOfSubject);

} // namespace vamo::history
