#pragma once

#include "history/station_history.h"
#include "lab/group_content.h"
#include "lab/pg.h"
#include "platform/file_identity.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The mirror of one station's history (output/history.mdb) in the lab database, and the checks of the
// station's history and group files against what the lab database already holds.
namespace vamo::lab {

// One fault found, before it is recorded (table history_findings).
struct HistoryFinding {
    std::string kind;
    std::int64_t seq = 0; // the entries concerned, seq to lastSeq; 0 when none
    std::int64_t lastSeq = 0;
    std::string fileName;
    long long groupId = 0; // the lab's group concerned; 0 when none
    std::string evidence;
    std::string detail;
};

// Whether the server refused a statement for what a file holds, not for the station: a data exception
// (class 22, a text that is no UTF-8, say) or a limit (class 54), the connection still up. That file is
// reported and skipped, and the others go on; anything else ends the pass.
bool refusedForItsRecords(const PgConnection& connection, const LabDatabaseError& error);

class HistoryMirror {
public:
    using Report = std::function<void(const std::string&)>;

    // Loads the entries the lab database holds of the station. `report` gets a line for every finding
    // recorded and for a history that cannot be read.
    HistoryMirror(PgConnection& connection, long long stationId, const std::filesystem::path& stationFolder,
                  Report report, std::int64_t settleNs);

    // Reads the station's history when it changed since it was last read (never writing it), checks its
    // chain and every entry the lab database already holds against the lab's copy, and mirrors the
    // entries the lab database does not hold yet; what is wrong becomes a finding, and the lab's copies
    // stay as they are. A history whose entries the lab database refuses (refusedForItsRecords) is
    // reported once and treated as one that cannot be read until it changes. Throws LabDatabaseError.
    void pass();

    // Whether the station keeps a history (its file is there, or the lab database holds entries of it):
    // then its group files are checked against it.
    bool inUse() const { return historyFileSeen_ || !mirrored_.empty(); }

    // The subjects of the entries mirrored since the last call: their group files are checked again.
    std::set<std::string> takeNewSubjects();

    enum class Verdict {
        Mirror, // the content is the one its last entry recorded (or the station keeps no history)
        Wait, // the file or the history may be changing: look again at the next pass
        Refuse, // the content is not what the history recorded: a finding, the lab keeps what it has
    };
    // Checks what was read of the group file `name` (its identity before the read, the read's start on
    // the file clock) against the last entry of it the lab database holds. `labGroupId` is the lab's
    // group of that file, 0 when none. Throws LabDatabaseError.
    Verdict checkGroup(const std::string& name, const GroupContent& content,
                       const platform::FileIdentity& identity, std::int64_t readStartNs,
                       long long labGroupId);

    // Who deleted a group with the program, and why (its group-deleted entry).
    struct Deletion {
        std::string user;
        std::string reason;
        std::int64_t seq = 0; // the group-deleted entry; 0 when none
    };
    struct Removal {
        bool wait = false; // the history may not show the deletion yet: look again at the next pass
        std::optional<Deletion> deletion; // none when the file was removed outside the program
    };
    // For the group file `name` gone from the output folder (the lab's group `labGroupId`): its
    // group-deleted entry, or, once it has been gone for the settle time with no such entry, a finding that
    // it was removed outside the program. Throws LabDatabaseError.
    Removal groupRemoved(const std::string& name, long long labGroupId);
    // Forgets when the files it was asked about went missing, but those `stillMissing` says are.
    void forgetRemovalsExcept(const std::function<bool(const std::string&)>& stillMissing);

    // Whether the lab's group `labGroupId` (of file `name`, mirrored with content hash `mirroredHash`) is to
    // be kept as it is rather than replaced by new content of its file: when a finding says its file was
    // changed outside the program, and when it is a group of an earlier life of the file name (deleted
    // and a new group made under the name between two passes). Then what to mark it deleted with; the
    // new content becomes a group of its own. Throws LabDatabaseError.
    std::optional<Deletion> keptBeforeReplacing(const std::string& name, long long labGroupId,
                                                const std::string& mirroredHash);

    std::size_t findingsRecorded() const { return findingsRecorded_; }
    std::size_t entriesMirrored() const { return entriesMirrored_; }

private:
    struct Read {
        std::vector<history::Entry> entries;
        history::HistoryIdentity identity;
        bool settled = false;
    };
    std::optional<Read> readStation();
    std::vector<history::Entry> labEntriesOf(const std::string& subject);
    void mirrorEntries(const std::vector<history::Entry>& entries);
    // Inserts each finding unless it was recorded before; the texts of the new ones.
    std::vector<std::string> insertFindings(const std::vector<HistoryFinding>& findings);
    // The same in a statement of its own, reporting the new ones.
    void record(const std::vector<HistoryFinding>& findings);

    PgConnection& connection_;
    std::string stationId_;
    std::filesystem::path stationFolder_;
    std::filesystem::path historyFile_;
    std::filesystem::path outputFolder_;
    Report report_;
    std::int64_t settleNs_;

    // Per seq, the lab's copy: its own hash and the one it names (the same for an entry that is whole).
    std::map<std::int64_t, std::string> mirrored_;
    std::optional<history::Entry> lastMirrored_;
    bool historyFileSeen_ = false;
    bool missingRecorded_ = false; // the history file's absence was checked since it was last seen
    // The history file as last read, and whether it had settled; none before the first read.
    std::optional<history::HistoryIdentity> readIdentity_;
    bool readSettled_ = false;
    // A history that cannot be read is reported once per state of its file.
    std::optional<history::HistoryIdentity> reportedUnreadable_;
    // The history as last read when the lab database refused its entries: not read again until it changes.
    std::optional<history::HistoryIdentity> refusedIdentity_;
    bool unreadable_ = false;
    std::set<std::string> newSubjects_;
    // Group files found gone without a group-deleted entry yet, since when (file clock).
    std::map<std::string, std::int64_t> missingSince_;
    std::size_t findingsRecorded_ = 0;
    std::size_t entriesMirrored_ = 0;
};

} // namespace vamo::lab
