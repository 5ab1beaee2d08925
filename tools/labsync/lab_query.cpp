/*
 * Builds one parameterised SQL query over the lab's groups joined to their stations, picks either
 * a test-date range or a group-number range, and turns each result row into a LabGroupRow whose
 * values come from parsing a text-array column.
 */
#include "tools/labsync/lab_query.h"

#include "tools/labsync/group_content.h"

namespace vamo::lab {

// Both branches pass five parameters: the method, the keys as a text array, the station key (''
// matches every station), and the lower and upper bounds. The date branch casts its bounds to
// date, and the number branch uses them as given. For each key, array_position finds its first
// index in test_set_names, and a key that is not there yields null, which becomes ''.
std::vector<LabGroupRow> queryLabGroups(PgConnection& connection, const LabGroupQuery& query) {
    // The values come from the stored test_set arrays: the first row of each key, as the station reads it.
    const std::string byDate =
        "select g.id, coalesce(nullif(s.machine_name, ''), nullif(s.machine_number, ''), s.station_key), "
        "g.file_name, "
        "array(select coalesce(g.test_set_values[array_position(g.test_set_names, k)], '') from "
        "unnest($2::text[]) k) "
        "from groups g join stations s on s.id = g.station_id "
        "where g.deleted_at is null and g.method = $1 and ($3 = '' or s.station_key = $3) ";
    const std::string sql =
        byDate
        + (query.byDate
               ? "and g.test_date between $4::date and $5::date order by g.test_date, s.id, g.group_number"
               : "and g.group_number between $4 and $5 order by g.group_number, s.id");
    auto result = connection.exec(sql, {query.method, textArray(query.keys), query.stationKey,
                                        query.byDate ? query.dateFrom : query.numberFrom,
                                        query.byDate ? query.dateTo : query.numberTo});
    std::vector<LabGroupRow> rows;
    rows.reserve(static_cast<std::size_t>(result.rows()));
    for (int row = 0; row < result.rows(); ++row) {
        LabGroupRow group;
        group.groupId = result.integer(row, 0);
        group.station = result.text(row, 1);
        group.fileName = result.text(row, 2);
        // The fourth column is a text array in key order, one value per key asked for, so values
        // line up with query.keys.
        group.values = parseTextArray(result.text(row, 3));
        rows.push_back(std::move(group));
    }
    return rows;
}

} // namespace vamo::lab
