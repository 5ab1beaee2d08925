#pragma once

#include "history/detail_json.h"
#include "history/group_hash.h"
#include "history/station_check.h"
#include "history/station_history.h"
#include "storage/database.h"
#include "storage/transaction.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The plug-in's entries in the station history of the group files it writes. The entries of a change are
// written into the group file in the transaction of the change (history_pending) and appended to the
// history when it has committed: a crash between the two leaves them pending in the group file, and the
// next start of the station, or the next change of the group, appends them.
namespace vamo::plugin {

class GroupHistory {
public:
    // `history` is the station's (kept open by the plug-in). `user` is the tester of the group's run (the
    // one the host handed to dll_test_start, the logged-on user); when none is known, the group's 试验人.
    GroupHistory(storage::Database& groupFile, history::StationHistory& history,
                 const std::filesystem::path& stationFolder, std::string user);

    // Inside the transaction, before the change: reads what the history recorded of the group and the
    // content as found (the curves of the stored specimens taken as recorded, not read again); appends
    // the entries an earlier change left pending first.
    void readBefore();
    // Inside the transaction, after the change: the group's content. The change touched its test_set rows
    // and, when it stored one, the specimen of `newCurve` (with that curve): these are read again, the
    // other specimens taken as found before.
    history::GroupDigest
    digestAfter(const std::optional<std::pair<int, history::KnownCurve>>& newCurve = std::nullopt);
    // Inside the transaction, after the change: the entry of `kind` with `detail` and, last in the detail,
    // "content_before" (and "found_changed", what differed from the last record, when the file was changed
    // outside the program), with the group's content hash after the change; written pending into the
    // group file.
    void record(std::string_view kind, history::DetailJson detail, const std::string& contentAfter);
    // Commits the group file's transaction, then appends the entries recorded in it. The change stands
    // once committed: when the entries cannot be appended now, that is logged and they stay pending.
    void commit(storage::Transaction& transaction);

    // What the history recorded of the group's present life (after readBefore()).
    const std::vector<history::Entry>& presentLife() const { return life_; }
    bool evaluatedBefore() const;

private:
    storage::Database& groupFile_;
    history::StationHistory& history_;
    std::string subject_;
    std::string user_;
    std::string station_;
    std::vector<history::Entry> life_;
    history::RecordedSpecimens recorded_;
    history::GroupDigest before_;
    std::string contentBefore_;
    std::string foundChanged_;
    history::PendingEntries pending_;
};

// group-created for the group file just made at `groupFile` (whole, under a temporary name, then renamed),
// in a transaction of its own. Throws when the entry cannot be written.
history::Entry recordGroupCreated(const std::filesystem::path& stationFolder,
                                  const std::filesystem::path& groupFile, const std::string& user,
                                  history::DetailJson detail);

// Moves a group file the operator chose to delete into output/deleted/<date>/ and records group-deleted
// with the hash of what was deleted, who and why. The operator's message when it cannot be moved or its
// entry cannot be written (the file then stays where it was); none when it is done.
std::optional<std::string> deleteGroupFile(const std::filesystem::path& stationFolder,
                                           const std::filesystem::path& groupFile, const std::string& user,
                                           const std::string& reason, const std::string& date);

// The quick check of a group file the plug-in continues: its test_set and result rows against what
// the history recorded, the stored curves by their number of points (vamodesk --verify reads every
// point). None when the file holds what the history recorded or the history does not know it.
std::optional<history::GroupCheck> groupChangedOutside(const std::filesystem::path& stationFolder,
                                                       const std::filesystem::path& groupFile);

// The operator's message for a group file changed outside the program.
std::string changedOutsideMessage(const history::GroupCheck& check);

} // namespace vamo::plugin
