/*
 * Runs the record browser's SQL over the groups, specimens, curves and stations tables and maps
 * rows into lab_query.h's types. Test_set and result names and values are stored as parallel text
 * arrays, which namedTexts pairs back together through parseTextArray. readLabGroup uses this to
 * rebuild a GroupContent shaped like the one readGroupContent builds from a file. queryLabGroups
 * chooses one of three filters and binds its extra values from $4 on, after the three shared
 * parameters.
 */
#include "lab/lab_query.h"

namespace vamo::lab {
namespace {

// The name a station is shown by: the one the lab's administrator registered; for a station registered by
// its key alone, its own name (sbmc), else its machine number, else its key.
constexpr const char* stationName =
    "coalesce(nullif(s.name, ''), nullif(s.machine_name, ''), nullif(s.machine_number, ''), s.station_key)";

// Pairs by position, and the names decide the count: a missing value becomes "" and surplus values
// are dropped. For example, names {a,b} with values {1} give (a,1),(b,"").
NamedTexts namedTexts(const std::string& names, const std::string& values) {
    const auto keys = parseTextArray(names);
    auto texts = parseTextArray(values);
    NamedTexts pairs;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        pairs.emplace_back(keys[i], i < texts.size() ? std::move(texts[i]) : std::string());
    }
    return pairs;
}

} // namespace

// A key absent from test_set_names gives a null position. Subscripting with null yields null,
// which coalesce turns into "".
std::vector<LabGroupRow> queryLabGroups(PgConnection& connection, const LabGroupQuery& query) {
    // The values come from the stored test_set arrays: the first row of each key, as the station reads it.
    const std::string select =
        std::string("select g.id, ") + stationName
        + ", g.file_name, "
          "array(select coalesce(g.test_set_values[array_position(g.test_set_names, k)], '') from "
          "unnest($2::text[]) k) "
          "from groups g join stations s on s.id = g.station_id "
          "where g.deleted_at is null and g.method = $1 and ($3 = '' or s.station_key = $3) ";
    // $1 to $3 are shared by every branch. The keys travel as one text array literal, which the
    // SQL casts with ::text[].
    std::vector<Parameter> parameters{query.method, textArray(query.keys), query.stationKey};
    std::string sql;
    // $6 is bound as the text true or false and cast to boolean, so undated groups come back only
    // when withUndated is set.
    if (query.byDate) {
        sql = select
              + "and (g.test_date between $4::date and $5::date or ($6::boolean and g.test_date is null)) "
                "order by g.test_date, s.id, g.group_number";
        parameters.insert(parameters.end(),
                          {query.dateFrom, query.dateTo, std::string(query.withUndated ? "true" : "false")});
    } else if (query.numberFrom.empty() && query.numberTo.empty()) {
        // With both number bounds empty, nothing more is bound and every live group of the method
        // is listed.
        sql = select + "order by g.group_number, s.id";
    } else {
        sql = select + "and g.group_number between $4 and $5 order by g.group_number, s.id";
        parameters.insert(parameters.end(), {query.numberFrom, query.numberTo});
    }
    auto result = connection.exec(sql, parameters);
    std::vector<LabGroupRow> rows;
    rows.reserve(static_cast<std::size_t>(result.rows()));
    for (int row = 0; row < result.rows(); ++row) {
        LabGroupRow group;
        group.groupId = result.integer(row, 0);
        group.station = result.text(row, 1);
        group.fileName = result.text(row, 2);
        // Column 3 is PostgreSQL's printed text array, split back in the order of the keys asked
        // for.
        group.values = parseTextArray(result.text(row, 3));
        rows.push_back(std::move(group));
    }
    return rows;
}

std::vector<LabStation> queryLabStations(PgConnection& connection) {
    auto result = connection.exec(std::string("select s.station_key, ") + stationName
                                  + " as name from stations s order by name, s.id");
    std::vector<LabStation> stations;
    for (int row = 0; row < result.rows(); ++row) {
        stations.push_back({result.text(row, 0), result.text(row, 1)});
    }
    return stations;
}

std::optional<GroupContent> readLabGroup(PgConnection& connection, long long groupId) {
    const std::string id = std::to_string(groupId);
    auto group = connection.exec("select test_set_names, test_set_values from groups where id = $1", {id});
    // No row means no group with that id, so the result is nullopt.
    if (group.rows() != 1) {
        return std::nullopt;
    }
    GroupContent content;
    content.testSet = namedTexts(group.text(0, 0), group.text(0, 1));
    // The left join keeps specimens without a curve. `c.number is not null` tells them apart, and
    // coalesce gives them the same "{}" literals that a file specimen without result_point<n>
    // gets.
    auto specimens = connection.exec(
        "select p.number, p.result_names, p.result_values, c.number is not null, coalesce(c.press, '{}'), "
        "coalesce(c.run_time, '{}'), coalesce(c.speed, '{}') from specimens p left join curves c on "
        "c.group_id = p.group_id and c.number = p.number where p.group_id = $1 order by p.number",
        {id});
    for (int row = 0; row < specimens.rows(); ++row) {
        SpecimenContent specimen;
        specimen.number = static_cast<int>(specimens.integer(row, 0));
        specimen.results = namedTexts(specimens.text(row, 1), specimens.text(row, 2));
        // PostgreSQL's text output prints a boolean as "t" or "f", so only "t" sets hasCurve.
        specimen.hasCurve = specimens.text(row, 3) == "t";
        specimen.press = specimens.text(row, 4);
        specimen.runTime = specimens.text(row, 5);
        specimen.speed = specimens.text(row, 6);
        content.specimens.push_back(std::move(specimen));
    }
    return content;
}

std::vector<LabSpecimenResult> readLabSpecimenResults(PgConnection& connection, long long groupId) {
    // One row per specimen, in number order; peak_text and strength_text are taken as stored.
    auto result = connection.exec(
        "select number, peak_text, strength_text from specimens where group_id = $1 order by number",
        {std::to_string(groupId)});
    std::vector<LabSpecimenResult> specimens;
    for (int row = 0; row < result.rows(); ++row) {
        specimens.push_back(
            {static_cast<int>(result.integer(row, 0)), result.text(row, 1), result.text(row, 2)});
    }
    return specimens;
}

} // namespace vamo::lab
