/*
 * Builds the page's SQL and maps result rows into the structs the page shows. Each query function
 * assembles its statement, runs it through PgConnection::exec with bound parameters, and reads
 * columns by position. Each select list and the indexes read from it must therefore change
 * together. The shared snippets stationName and sortDate keep the shown name and sort date the
 * same in every query. The listing pages by keyset on (sort date, id), fetching one row beyond the
 * page to learn whether more follow. A group's detail takes two queries, one for the group and one
 * for its specimens.
 */
#include "tools/labweb/web_queries.h"

#include "platform/number_text.h"

#include <algorithm>

namespace vamo::labweb {
namespace {

// The name a station is shown by, as the record browser shows it: the one the lab's administrator
// registered, else the station's own.
constexpr const char* stationName =
    "coalesce(nullif(s.name, ''), nullif(s.machine_name, ''), nullif(s.machine_number, ''), s.station_key)";

// The sort date of the listing: its indexes hold the same expression.
constexpr const char* sortDate = "coalesce(g.test_date, '-infinity'::date)";

// The names decide the count: names {a,b} with values {1} give (a,"1"), (b,""), and any extra
// values are dropped.
NamedTexts namedTexts(const std::string& names, const std::string& values) {
    const auto keys = lab::parseTextArray(names);
    auto texts = lab::parseTextArray(values);
    NamedTexts pairs;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        pairs.emplace_back(keys[i], i < texts.size() ? std::move(texts[i]) : std::string());
    }
    return pairs;
}

// A NULL column gives no value rather than 0, e.g. a station that never completed a pass.
std::optional<double> epoch(const lab::PgResult& result, int row, int column) {
    if (result.isNull(row, column)) {
        return std::nullopt;
    }
    return platform::parseFloatingPoint(result.text(row, column));
}

} // namespace

std::string containsPattern(std::string_view text) {
    // "5%_a" becomes "%5\%\_a%", matched with escape '\' in listingStatement.
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '\\' || c == '%' || c == '_') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "%";
}

bool hasHistoryFindings(PgConnection& connection) {
    // to_regclass yields NULL instead of an error when the table is absent, so the check runs on
    // any lab database; "t" is PostgreSQL's text for true.
    return connection
               .exec("select to_regclass('history_findings') is not null and "
                     "has_table_privilege('history_findings', 'select')")
               .text(0, 0)
           == "t";
}

BoundStatement stationStatusStatement(const std::string& today, int onlineWithinSeconds, bool withFindings) {
    // Today's groups through groups_newest_by_station, the last changed group through groups_last_changed,
    // the findings through history_findings_by_station.
    const std::string findings =
        withFindings
            ? ", f.count, f.kind, extract(epoch from f.found_at) from stations s left join lateral "
              "(select count(*) as count, (array_agg(h.kind order by h.found_at desc, h.id desc))[1] "
              "as kind, max(h.found_at) as found_at from history_findings h where h.station_id = s.id) "
              "f on true "
            : ", null, null, null from stations s ";
    // Columns 0 to 15 are read by index in queryStationStatus. A NULL last_pass_at gives offline
    // through coalesce. Ordering by 2 and then id sorts by shown name with stable ties. The
    // invalid count takes a group when either of two named test-set values equals the marker text;
    // a name absent from the array gives NULL, and the group is not counted.
    const std::string sql =
        std::string("select s.id, ") + stationName
        + ", s.unit_name, s.machine_number, s.machine_serial, "
          "coalesce(s.last_pass_at > now() - make_interval(secs => $2::integer), false), "
          "extract(epoch from s.last_pass_at), "
          "t.groups, t.specimens, t.invalid, "
          "l.id, l.method, l.group_number, l.file_modified_ns, p.number, p.peak_text"
        + findings
        + "left join lateral (select count(*) as groups, "
          "coalesce(sum((select count(*) from specimens c where c.group_id = g.id)), 0) as specimens, "
          "count(*) filter (where '无效' in (g.test_set_values[array_position(g.test_set_names, "
          "'有效力值')], "
          "g.test_set_values[array_position(g.test_set_names, '有效强度')])) as invalid "
          "from groups g where g.station_id = s.id and g.deleted_at is null and "
        + sortDate
        + " = $1::date) t on true "
          "left join lateral (select g.id, g.method, g.group_number, g.file_modified_ns from groups g "
          "where g.station_id = s.id and g.deleted_at is null order by g.file_modified_ns desc limit 1) l "
          "on true "
          "left join lateral (select c.number, c.peak_text from specimens c where c.group_id = l.id "
          "order by c.number desc limit 1) p on true "
          "order by 2, s.id";
    // $1 is the date and $2 the seconds, both sent as text and cast in the SQL.
    return {sql, {today, std::to_string(onlineWithinSeconds)}};
}

std::vector<StationStatus> queryStationStatus(PgConnection& connection, const std::string& today,
                                              int onlineWithinSeconds) {
    // An extra round trip on each call, so a table added or a privilege granted is noticed without
    // a restart.
    const bool withFindings = hasHistoryFindings(connection);
    const auto statement = stationStatusStatement(today, onlineWithinSeconds, withFindings);
    auto result = connection.exec(statement.sql, statement.parameters);
    std::vector<StationStatus> stations;
    for (int row = 0; row < result.rows(); ++row) {
        StationStatus station;
        station.id = result.integer(row, 0);
        station.name = result.text(row, 1);
        station.unitName = result.text(row, 2);
        station.machineNumber = result.text(row, 3);
        station.machineSerial = result.text(row, 4);
        station.online = result.text(row, 5) == "t";
        station.lastPassEpoch = epoch(result, row, 6);
        station.groupsToday = result.integer(row, 7);
        station.specimensToday = result.integer(row, 8);
        station.invalidGroupsToday = result.integer(row, 9);
        // Column 10 is NULL when the station has no undeleted group, and lastSpecimen then stays
        // empty. Column 14 is NULL when that group has no specimens, leaving number 0 and peak "".
        if (!result.isNull(row, 10)) {
            StationStatus::LastSpecimen last;
            last.groupId = result.integer(row, 10);
            last.method = result.text(row, 11);
            last.groupNumber = result.text(row, 12);
            // Nanoseconds to seconds: 1500000000 ns gives 1.5.
            last.changedEpoch = static_cast<double>(result.integer(row, 13)) / 1e9;
            if (!result.isNull(row, 14)) {
                last.number = static_cast<int>(result.integer(row, 14));
                last.peak = result.text(row, 15);
            }
            station.lastSpecimen = std::move(last);
        }
        if (withFindings) {
            StationStatus::Findings findings;
            findings.count = result.integer(row, 16);
            findings.latestKind = result.text(row, 17);
            findings.latestEpoch = epoch(result, row, 18);
            station.findings = std::move(findings);
        }
        stations.push_back(std::move(station));
    }
    return stations;
}

std::vector<StationChoice> queryStationChoices(PgConnection& connection) {
    // Ordered by the shown name, with id breaking ties between equal names.
    auto result = connection.exec(std::string("select s.id, ") + stationName
                                  + " as name from stations s order by name, s.id");
    std::vector<StationChoice> stations;
    for (int row = 0; row < result.rows(); ++row) {
        stations.push_back({result.integer(row, 0), result.text(row, 1)});
    }
    return stations;
}

BoundStatement listingStatement(const ListingRequest& request) {
    // Only the filters asked for stand in the statement, so that the planner weighs the real ones.
    BoundStatement statement;
    // Each bound value gets the next placeholder, so the first becomes "$1". Parameters are
    // numbered in the order the filters are added.
    const auto bind = [&statement](std::string value) {
        statement.parameters.emplace_back(std::move(value));
        return "$" + std::to_string(statement.parameters.size());
    };
    std::string where = "g.deleted_at is null";
    // An empty filter field adds no condition at all.
    if (!request.dateFrom.empty()) {
        where += std::string(" and ") + sortDate + " >= " + bind(request.dateFrom) + "::date";
    }
    if (!request.dateTo.empty()) {
        where += std::string(" and ") + sortDate + " <= " + bind(request.dateTo) + "::date";
    }
    if (!request.method.empty()) {
        where += " and g.method = " + bind(request.method);
    }
    if (request.stationId) {
        where += " and g.station_id = " + bind(std::to_string(*request.stationId)) + "::bigint";
    }
    if (!request.number.empty()) {
        where += " and g.group_number ilike " + bind(containsPattern(request.number)) + " escape '\\'";
    }
    // When both cursors are set, `before` wins.
    const std::optional<ListingCursor>& cursor = request.before ? request.before : request.after;
    // Going older (`after`), rows with (date, id) below the cursor are taken, newest first: with
    // cursor id 40, id 39 of the same date qualifies. Going newer (`before`), rows above the
    // cursor are taken in ascending order, so the nearest come first and are reversed in
    // queryListing.
    if (cursor) {
        // An empty cursor date stands for an undated group, matching sortDate's coalesce to
        // -infinity.
        const std::string date = bind(cursor->date.empty() ? std::string("-infinity") : cursor->date);
        const std::string id = bind(std::to_string(cursor->groupId));
        where += std::string(" and (") + sortDate + ", g.id) " + (request.before ? ">" : "<") + " (" + date
                 + "::date, " + id + "::bigint)";
    }
    // The limit is pageSize + 1, bound last: with a page size of 20 it is 21, and the 21st row
    // only reports that more follow.
    statement.sql = std::string("select g.id, g.station_id, ") + stationName
                    + ", g.method, g.file_name, coalesce(g.test_date::text, ''), g.test_set_names, "
                      "g.test_set_values from groups g join stations s on s.id = g.station_id where "
                    + where + " order by " + sortDate
                    + (request.before ? " asc, g.id asc" : " desc, g.id desc") + " limit "
                    + bind(std::to_string(request.pageSize + 1)) + "::integer";
    return statement;
}

ListingPage queryListing(PgConnection& connection, const ListingRequest& request) {
    const auto statement = listingStatement(request);
    auto result = connection.exec(statement.sql, statement.parameters);
    ListingPage page;
    for (int row = 0; row < result.rows(); ++row) {
        ListedGroup group;
        group.id = result.integer(row, 0);
        group.stationId = result.integer(row, 1);
        group.station = result.text(row, 2);
        group.method = result.text(row, 3);
        group.fileName = result.text(row, 4);
        group.testDate = result.text(row, 5);
        group.testSet = namedTexts(result.text(row, 6), result.text(row, 7));
        page.groups.push_back(std::move(group));
    }
    // For example 21 rows for a page of 20: more is true and the extra row is dropped.
    const bool more = page.groups.size() > static_cast<std::size_t>(request.pageSize);
    if (more) {
        page.groups.pop_back();
    }
    // A page reached backwards is reversed to newest first. An older page exists because the
    // request came from one.
    if (request.before) {
        std::reverse(page.groups.begin(), page.groups.end());
        page.hasNewer = more;
        page.hasOlder = true;
    } else {
        // Going forward, a newer page exists only when an `after` cursor was given; the first page
        // has none.
        page.hasNewer = request.after.has_value();
        page.hasOlder = more;
    }
    return page;
}

std::optional<GroupDetail> queryGroup(PgConnection& connection, long long groupId, std::size_t curveBuckets) {
    const std::string id = std::to_string(groupId);
    auto group = connection.exec(
        std::string("select g.id, g.station_id, ") + stationName
            + ", g.method, g.file_name, coalesce(g.test_date::text, ''), g.test_set_names, g.test_set_values "
              "from groups g join stations s on s.id = g.station_id where g.id = $1 and g.deleted_at is null",
        {id});
    // No row means no such group, or one marked deleted.
    if (group.rows() != 1) {
        return std::nullopt;
    }
    GroupDetail detail;
    detail.group.id = group.integer(0, 0);
    detail.group.stationId = group.integer(0, 1);
    detail.group.station = group.text(0, 2);
    detail.group.method = group.text(0, 3);
    detail.group.fileName = group.text(0, 4);
    detail.group.testDate = group.text(0, 5);
    detail.group.testSet = namedTexts(group.text(0, 6), group.text(0, 7));
    // The curves' times and forces only: the speeds are not drawn.
    auto specimens = connection.exec(
        "select p.number, p.result_names, p.result_values, p.peak_text, p.strength_text, "
        "coalesce(c.run_time, '{}'), coalesce(c.press, '{}') from specimens p left join curves c on "
        "c.group_id = p.group_id and c.number = p.number where p.group_id = $1 order by p.number",
        {id});
    for (int row = 0; row < specimens.rows(); ++row) {
        SpecimenDetail specimen;
        specimen.number = static_cast<int>(specimens.integer(row, 0));
        specimen.results = namedTexts(specimens.text(row, 1), specimens.text(row, 2));
        specimen.peak = specimens.text(row, 3);
        specimen.strength = specimens.text(row, 4);
        const auto points = lab::curvePoints(specimens.text(row, 5), specimens.text(row, 6));
        // The count of stored points is taken before the outline reduces them.
        specimen.curvePoints = points.size();
        specimen.curve = lab::curveOutline(points, curveBuckets);
        detail.specimens.push_back(std::move(specimen));
    }
    return detail;
}

} // namespace vamo::labweb
