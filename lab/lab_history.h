#pragma once

#include "history/station_history.h"
#include "lab/pg.h"

#include <cstdint>
#include <string>
#include <vector>

// The stations' histories in the lab database (schema/lab_history.sql): the entries labsync mirrored, as
// it first read them, and what it found wrong with a station's history or its group files.
namespace vamo::lab {

// The columns of an entry of table history_entries (as `e`), in the order historyEntryAt reads them.
inline constexpr const char* historyEntryColumns =
    "e.seq, e.time, e.user_name, e.station, e.kind, e.subject, e.detail, e.content_hash, e.previous_hash, "
    "e.entry_hash";

// The entry of row `row` of a result that selected historyEntryColumns.
history::Entry historyEntryAt(const PgResult& result, int row);

// The entries of one group of the lab database, in order: those naming its file, from the start of the
// group's life (its group-created or group-adopted entry) to its deletion when it is deleted. Empty when
// there is no such group or the lab holds no entry of it. Throws LabDatabaseError.
std::vector<history::Entry> groupHistory(PgConnection& connection, long long labGroupId);
// The same for the group file `fileName` (its name in output/) of the station with key `stationKey`: the
// group that is not deleted, else the one deleted last; the entries naming the file when the lab holds
// no such group.
std::vector<history::Entry> groupHistory(PgConnection& connection, const std::string& stationKey,
                                         const std::string& fileName);

// One finding of labsync (table history_findings).
struct LabFinding {
    long long id = 0;
    std::string stationKey;
    std::string station; // as LabGroupRow::station
    std::string foundAt; // "yyyy-MM-dd HH:mm:ss", the server's time zone
    std::string kind; // gap, entry-changed, broken-link, group-changed, group-deleted-outside, group-unknown
    std::int64_t seq = 0; // the entries concerned, seq to lastSeq; 0 when none
    std::int64_t lastSeq = 0;
    std::string fileName; // the group file concerned; "" when none
    std::string detail; // what was found, as a sentence
};

// The findings about one group of the lab database (its file at its station), oldest first.
std::vector<LabFinding> groupFindings(PgConnection& connection, long long labGroupId);
// The findings of the station with key `stationKey` ("" for every station), oldest first.
std::vector<LabFinding> stationFindings(PgConnection& connection, const std::string& stationKey = "");

} // namespace vamo::lab
