#pragma once

#include "history/station_history.h"
#include "storage/database.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The entries of a change to a group file, written into the group file in the transaction of the change
// and appended to the station history once that transaction has committed. A commit of one file costs a
// fraction of one spanning the group file and the history; a crash between the two leaves the entries in
// the group file, where the next start of the station (or the next change of the group) finds them and
// appends them. They stay in the group file after that, replaced by the entries of its next change.
//
//   history_pending(position int,     -- 1, 2, ... in the order of appending
//                   after_hash memo,  -- entry_hash of the subject's last entry when they were written
//                   time memo, user memo, station memo, kind memo, subject memo, detail memo,
//                   content_hash memo)
namespace vamo::history {

inline constexpr std::string_view kPendingTable = "history_pending";

struct PendingEntries {
    // The entry hash of the subject's last entry when they were written; "" when the history had none.
    std::string afterHash;
    std::vector<NewEntry> entries; // each with its time

    friend bool operator==(const PendingEntries&, const PendingEntries&) = default;
};

// Replaces the pending entries of the group file, inside its open transaction.
void writePendingEntries(storage::Database& groupFile, const PendingEntries& pending);

// The pending entries of the group file; none when it has none.
std::optional<PendingEntries> readPendingEntries(storage::Database& groupFile);

// Whether the pending entries of group `subject` wait to be appended: they name the subject, they follow
// its last entry in the history, and the last of them records `contentHash` (the file's content now).
bool pendingWaits(const PendingEntries& pending, std::string_view subject,
                  const std::vector<Entry>& entriesOfSubject, std::string_view contentHash);

} // namespace vamo::history
