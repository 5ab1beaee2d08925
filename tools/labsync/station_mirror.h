#pragma once

#include "lab/pg.h"
#include "platform/file_identity.h"
#include "tools/labsync/history_mirror.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

// The mirror of one station's output folder in the lab database, without a display.
namespace vamo::lab {

struct PassReport {
    std::size_t groupFiles = 0; // group files in the folder
    std::size_t written = 0; // groups written (new or changed content)
    std::size_t touched = 0; // files with a new identity but the content already mirrored
    std::size_t deleted = 0; // groups marked deleted
    std::size_t damaged = 0; // group files that could not be read in this pass
    bool summaryWritten = false; // Normal.mdb's rows were mirrored
    std::size_t historyEntries = 0; // entries of the station's history mirrored
    std::size_t findings = 0; // findings recorded about the history and the group files
    std::size_t refused = 0; // group files whose content the history does not vouch for (not mirrored)

    bool changedAnything() const {
        return written + touched + deleted + historyEntries + findings > 0 || summaryWritten;
    }
};

// Mirrors the group files of every method and Normal.mdb's summary rows. A file whose identity (size,
// times, device, inode) is the one last mirrored is not read; a read file whose content hash is the one
// mirrored only gets its new identity; a changed group is rewritten whole in one transaction; a group
// whose file is gone is marked deleted, never dropped.
//
// With the station's history (HistoryMirror), mirrored first on every pass: a group file is mirrored
// only when its content is the one its last entry recorded, else the lab keeps what it has and the
// fault becomes a finding; a file is read again when new entries name it; a group gone with a
// group-deleted entry is marked deleted with who deleted it and why.
class StationMirror {
public:
    using Report = std::function<void(const std::string&)>;

    // `stationId` as claimStation() returned it. Loads what the lab database holds of the station.
    // `report` gets the messages for the station's operator or log (a damaged file, once per state).
    StationMirror(PgConnection& connection, long long stationId, std::filesystem::path stationFolder,
                  Report report, std::int64_t settleNs);

    // One pass over the output folder. Throws LabDatabaseError when the lab database fails (what was
    // committed stays; the next pass does the rest), platform::FileError when the folder cannot be read.
    PassReport pass();

private:
    struct Mirrored {
        platform::FileIdentity identity;
        bool settled = false;
        bool deleted = false;
        std::string hash;
        long long groupId = 0; // the lab's group of the file (the live one, else the one deleted last)
        std::string historyHash; // its content hash in the history's form ("" when mirrored without one)
    };

    bool isGroupFileName(const std::string& name) const;
    void mirrorGroup(const std::string& name, const platform::FileIdentity& identity, PassReport& report);
    // Marks the group deleted; none when the history says it must wait.
    bool markDeleted(const std::string& name);
    void mirrorSummary(platform::OpenFolder& folder, PassReport& report);
    void reportDamaged(const std::string& name, const platform::FileIdentity& identity,
                       const std::string& reason);

    PgConnection& connection_;
    std::string stationId_;
    std::filesystem::path outputFolder_;
    Report report_;
    std::int64_t settleNs_;
    std::unordered_map<std::string, Mirrored> mirrored_;
    std::string summaryIdentity_;
    // Damaged files already reported, with the identity they had: reported again only once changed.
    std::map<std::string, platform::FileIdentity> reportedDamaged_;
    HistoryMirror history_;
    // Files whose content the history does not vouch for, with the identity they had: read again only once
    // changed or named by new entries.
    std::map<std::string, platform::FileIdentity> refused_;
    // Files named by entries mirrored since they were last checked: checked again even when unchanged.
    std::set<std::string> uncheckedSubjects_;
};

} // namespace vamo::lab
