/*
 * Reads the lab database's mirrored history entries and labsync findings, and turns each result
 * row into a history::Entry or a LabFinding. historyEntryAt and findingsOf read columns by
 * position, so they must change together with historyEntryColumns and findingSelect. groupHistory
 * by id selects the entries up to a group's end and passes them through history::presentLife. The
 * by-name overload first resolves a group id, and without one takes every entry naming the file.
 * Both findings queries share findingSelect and sort by found_at, then id.
 */
#include "lab/lab_history.h"

#include "platform/number_text.h"

namespace vamo::lab {
namespace {

// Reserves room for every row, then reads each one with historyEntryAt, keeping the query's order.
std::vector<history::Entry> entriesOf(const PgResult& result) {
    std::vector<history::Entry> entries;
    entries.reserve(static_cast<std::size_t>(result.rows()));
    for (int row = 0; row < result.rows(); ++row) {
        entries.push_back(historyEntryAt(result, row));
    }
    return entries;
}

// Columns are read by position, in findingSelect's order. seq and last_seq arrive as text and
// become 0 when they do not parse.
std::vector<LabFinding> findingsOf(const PgResult& result) {
    std::vector<LabFinding> findings;
    for (int row = 0; row < result.rows(); ++row) {
        LabFinding finding;
        finding.id = result.integer(row, 0);
        finding.stationKey = result.text(row, 1);
        finding.station = result.text(row, 2);
        finding.foundAt = result.text(row, 3);
        finding.kind = result.text(row, 4);
        finding.seq = platform::parseInteger64(result.text(row, 5)).value_or(0);
        finding.lastSeq = platform::parseInteger64(result.text(row, 6)).value_or(0);
        finding.fileName = result.text(row, 7);
        finding.detail = result.text(row, 8);
        findings.push_back(std::move(finding));
    }
    return findings;
}

// The statement ends with a space and has no where clause, so callers append their own joins and
// conditions. The station column uses the same name fallback as the station list.
constexpr const char* findingSelect =
    "select f.id, s.station_key, coalesce(nullif(s.name, ''), nullif(s.machine_name, ''), "
    "nullif(s.machine_number, ''), "
    "s.station_key), to_char(f.found_at, 'YYYY-MM-DD HH24:MI:SS'), f.kind, f.seq, f.last_seq, "
    "coalesce(f.file_name, ''), f.detail from history_findings f join stations s on s.id = f.station_id ";

} // namespace

// Indexes 0 to 9 follow historyEntryColumns; reordering either one breaks every caller.
history::Entry historyEntryAt(const PgResult& result, int row) {
    history::Entry entry;
    entry.seq = result.integer(row, 0);
    entry.time = result.text(row, 1);
    entry.user = result.text(row, 2);
    entry.station = result.text(row, 3);
    entry.kind = result.text(row, 4);
    entry.subject = result.text(row, 5);
    entry.detail = result.text(row, 6);
    entry.contentHash = result.text(row, 7);
    entry.previousHash = result.text(row, 8);
    entry.entryHash = result.text(row, 9);
    return entry;
}

std::vector<history::Entry> groupHistory(PgConnection& connection, long long labGroupId) {
    // A deleted group's life ends with its group-deleted entry; one deleted without such an entry ends
    // with what was mirrored before it was found gone. A later group of the same file name is another
    // group of the lab database.
    auto result = connection.exec(
        std::string("select ") + historyEntryColumns
            + " from groups g join history_entries e on e.station_id = g.station_id and e.subject = "
              "g.file_name "
              "where g.id = $1 and (g.deleted_at is null or (g.deleted_seq is not null and e.seq <= "
              "g.deleted_seq) or (g.deleted_seq is null and e.mirrored_at <= g.deleted_at)) order by e.seq",
        {std::to_string(labGroupId)});
    // The query bounds only where the life ends. The ordered entries then pass through
    // history::presentLife before the caller sees them.
    return history::presentLife(entriesOf(result));
}

std::vector<history::Entry> groupHistory(PgConnection& connection, const std::string& stationKey,
                                         const std::string& fileName) {
    // `deleted_at is null desc` puts a live group first, then the most recently deleted, then the
    // highest id. limit 1 keeps just that one.
    auto group = connection.exec("select g.id from groups g join stations s on s.id = g.station_id "
                                 "where s.station_key = $1 and g.file_name = $2 "
                                 "order by g.deleted_at is null desc, g.deleted_at desc, g.id desc limit 1",
                                 {stationKey, fileName});
    // With no group row, the fallback takes every entry naming the file at that station, with no
    // life bounds.
    if (group.rows() == 1) {
        return groupHistory(connection, group.integer(0, 0));
    }
    auto result = connection.exec(std::string("select ") + historyEntryColumns
                                      + " from history_entries e join stations s on s.id = e.station_id "
                                        "where s.station_key = $1 and e.subject = $2 order by e.seq",
                                  {stationKey, fileName});
    return history::presentLife(entriesOf(result));
}

// A finding with a null group_id matches every group of that file name at that station, so it
// shows under each group ever held for the file.
std::vector<LabFinding> groupFindings(PgConnection& connection, long long labGroupId) {
    // The findings of this group, and those about its file recorded before the lab held the group.
    return findingsOf(connection.exec(
        std::string(findingSelect)
            + "join groups g on g.station_id = f.station_id and g.file_name = f.file_name "
              "where g.id = $1 and (f.group_id = g.id or f.group_id is null) order by f.found_at, f.id",
        {std::to_string(labGroupId)}));
}

// `$1 = ''` switches the station filter off, which is how the default argument lists the findings
// of all stations.
std::vector<LabFinding> stationFindings(PgConnection& connection, const std::string& stationKey) {
    return findingsOf(connection.exec(std::string(findingSelect)
                                          + "where $1 = '' or s.station_key = $1 order by f.found_at, f.id",
                                      {stationKey}));
}

} // namespace vamo::lab
