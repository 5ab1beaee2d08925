/*
 * Turns station, listing and group data into CSV and JSON text. CSV goes through CsvWriter rows;
 * JSON through a JsonWriter built by chained begin/key/value/end calls that must stay balanced.
 * The CSV and JSON forms of each view read the same fields. Group values such as 试件编号, the
 * evaluation and the date come from the group's test_set via the group_facts helpers. Optional
 * values that are absent become empty CSV cells and JSON nulls. Only listingJson adds a link to
 * the next page, built from the export query and the last group's cursor.
 */
#include "tools/labweb/data_exports.h"

#include "tools/labweb/group_facts.h"
#include "tools/labweb/text_formats.h"

namespace vamo::labweb {
namespace {

// Each pair becomes {"name": …, "value": …} inside an array rather than one object, so the stored
// order and any repeated names survive.
void writeNamedTexts(JsonWriter& json, const NamedTexts& rows) {
    json.beginArray();
    for (const auto& [name, value] : rows) {
        json.beginObject().key("name").value(name).key("value").value(value).endObject();
    }
    json.endArray();
}

// A stored number text as JSON: its number, or null.
void writeStoredNumber(JsonWriter& json, std::string_view text) {
    // A marked peak such as "*12.3" gives 12.3; text that does not parse gives null instead of a
    // string.
    const auto number = storedNumber(text);
    if (number) {
        json.number(*number);
    } else {
        json.null();
    }
}

// Writes keys only: the caller opens the object and closes it, so the listing and group JSON share
// the same head fields.
void writeGroupHead(JsonWriter& json, const ListedGroup& group) {
    json.key("id").value(group.id);
    json.key("station")
        .beginObject()
        .key("id")
        .value(group.stationId)
        .key("name")
        .value(group.station)
        .endObject();
    json.key("method").value(group.method);
    json.key("file").value(group.fileName);
    json.key("number").value(firstValue(group.testSet, "试件编号"));
    json.key("date");
    // An empty stored date is written as null rather than "".
    if (group.testDate.empty()) {
        json.null();
    } else {
        json.value(group.testDate);
    }
    json.key("valid_force").value(firstValue(group.testSet, "有效力值"));
    json.key("valid_strength").value(firstValue(group.testSet, "有效强度"));
    json.key("invalid").value(isInvalidGroup(group.testSet));
}

} // namespace

std::string stationsCsv(const std::vector<StationStatus>& stations) {
    CsvWriter csv;
    // The header has 18 columns; each row below must list its cells in exactly this order.
    csv.row({"站点", "单位", "设备编号", "出厂编号", "在线", "上次同步", "今日组数", "今日试件", "今日无效组",
             "最后试件方法", "最后试件组号", "最后试件", "最后试件峰值", "最后试件时间", "站点编号",
             "历史核查发现", "最近发现", "最近发现时间"});
    for (const auto& station : stations) {
        const auto& last = station.lastSpecimen;
        const auto& findings = station.findings;
        // Absent optional facts give empty cells. The specimen number is shown only when positive,
        // and the latest kind only when there is at least one finding, in words from
        // findingKindText.
        csv.row({station.name, station.unitName, station.machineNumber, station.machineSerial,
                 station.online ? "在线" : "离线",
                 station.lastPassEpoch ? localTimeText(*station.lastPassEpoch) : "",
                 std::to_string(station.groupsToday), std::to_string(station.specimensToday),
                 std::to_string(station.invalidGroupsToday), last ? last->method : "",
                 last ? last->groupNumber : "", last && last->number > 0 ? std::to_string(last->number) : "",
                 last ? last->peak : "", last ? localTimeText(last->changedEpoch) : "",
                 std::to_string(station.id), findings ? std::to_string(findings->count) : "",
                 findings && findings->count > 0 ? findingKindText(findings->latestKind) : "",
                 findings && findings->latestEpoch ? localTimeText(*findings->latestEpoch) : ""});
    }
    return csv.text();
}

// today is written as given, next to the per-day counts it applies to.
std::string stationsJson(const std::vector<StationStatus>& stations, const std::string& today) {
    JsonWriter json;
    json.beginObject().key("today").value(today).key("stations").beginArray();
    for (const auto& station : stations) {
        json.beginObject();
        json.key("id").value(station.id);
        json.key("name").value(station.name);
        json.key("unit").value(station.unitName);
        json.key("machine_number").value(station.machineNumber);
        json.key("machine_serial").value(station.machineSerial);
        json.key("online").value(station.online);
        json.key("last_pass");
        if (station.lastPassEpoch) {
            json.value(localTimeText(*station.lastPassEpoch));
        } else {
            json.null();
        }
        json.key("groups_today").value(station.groupsToday);
        json.key("specimens_today").value(station.specimensToday);
        json.key("invalid_groups_today").value(station.invalidGroupsToday);
        json.key("last_specimen");
        if (station.lastSpecimen) {
            const auto& last = *station.lastSpecimen;
            json.beginObject();
            json.key("group_id").value(last.groupId);
            json.key("method").value(last.method);
            json.key("group").value(last.groupNumber);
            json.key("specimen");
            // Specimen numbers of 0 or less become null, matching the empty CSV cell.
            if (last.number > 0) {
                json.value(last.number);
            } else {
                json.null();
            }
            json.key("peak").value(last.peak);
            json.key("time").value(localTimeText(last.changedEpoch));
            json.endObject();
        } else {
            json.null();
        }
        json.key("findings");
        if (station.findings) {
            const auto& findings = *station.findings;
            // JSON carries the raw kind code, not the words used in CSV and on the page; it is
            // null when count is 0.
            json.beginObject().key("count").value(findings.count).key("latest_kind");
            if (findings.count > 0) {
                json.value(findings.latestKind);
            } else {
                json.null();
            }
            json.key("latest_time");
            if (findings.latestEpoch) {
                json.value(localTimeText(*findings.latestEpoch));
            } else {
                json.null();
            }
            json.endObject();
        } else {
            json.null();
        }
        json.endObject();
    }
    json.endArray().endObject();
    return json.text();
}

std::string listingCsv(const ListingRequest& request, const ListingPage& page) {
    // The method's columns set both the header and each row's middle cells, so both loops must use
    // this same list.
    const auto columns = listingColumns(request.method);
    std::vector<std::string> header{"站点", "方法"};
    for (const auto& column : columns) {
        // A column with a key but no header is titled by its key.
        header.emplace_back(column.header.empty() ? column.key : column.header);
    }
    header.insert(header.end(), {"评定", "文件", "实验室编号"});
    CsvWriter csv;
    csv.row(header);
    for (const auto& group : page.groups) {
        std::vector<std::string> row{group.station, group.method};
        for (const auto& column : columns) {
            row.push_back(columnValue(group.testSet, column));
        }
        // The 评定 cell holds only 无效 or nothing; the group id goes last as 实验室编号.
        row.insert(row.end(), {isInvalidGroup(group.testSet) ? std::string(invalidText) : std::string(),
                               group.fileName, std::to_string(group.id)});
        csv.row(row);
    }
    return csv.text();
}

std::string listingJson(const ListingRequest& request, const ListingPage& page) {
    // The columns come from the request's method, so they match the CSV and page for the same
    // filter.
    const auto columns = listingColumns(request.method);
    JsonWriter json;
    json.beginObject().key("groups").beginArray();
    for (const auto& group : page.groups) {
        json.beginObject();
        writeGroupHead(json, group);
        json.key("columns").beginArray();
        for (const auto& column : columns) {
            json.beginObject()
                .key("header")
                .value(column.header.empty() ? column.key : column.header)
                .key("value")
                .value(columnValue(group.testSet, column))
                .endObject();
        }
        json.endArray();
        json.key("test_set");
        writeNamedTexts(json, group.testSet);
        json.endObject();
    }
    json.endArray().key("next");
    // A next link needs both older groups and a last group to take the cursor from; an empty page
    // gives null even when hasOlder is set.
    if (page.hasOlder && !page.groups.empty()) {
        const std::string query = listingQuery(request, ListingUse::Export);
        // The export query is joined with & only when it is non-empty, then after= carries the
        // URL-encoded cursor of the page's last group, e.g. "method=X&after=…" or just "after=…".
        json.value(query + (query.empty() ? "" : "&")
                   + "after=" + urlEncoded(cursorText(page.groups.back().cursor())));
    } else {
        json.null();
    }
    json.endObject();
    return json.text();
}

std::string groupCsv(const GroupDetail& detail) {
    CsvWriter csv;
    csv.row({"试件", "峰值", "强度", "标记", "曲线点数"});
    for (const auto& specimen : detail.specimens) {
        // 标记 holds "*" when the peak text carries the mark, and is empty otherwise.
        csv.row({std::to_string(specimen.number), specimen.peak, specimen.strength,
                 isMarkedPeak(specimen.peak) ? "*" : "", std::to_string(specimen.curvePoints)});
    }
    return csv.text();
}

std::string groupJson(const GroupDetail& detail) {
    JsonWriter json;
    json.beginObject();
    writeGroupHead(json, detail.group);
    json.key("test_set");
    writeNamedTexts(json, detail.group.testSet);
    json.key("specimens").beginArray();
    for (const auto& specimen : detail.specimens) {
        json.beginObject();
        json.key("number").value(specimen.number);
        json.key("peak").value(specimen.peak);
        json.key("peak_kn");
        // Both the stored text and its parsed number are written, so a consumer gets the original
        // with any mark plus a plain number or null.
        writeStoredNumber(json, specimen.peak);
        json.key("strength").value(specimen.strength);
        json.key("strength_mpa");
        writeStoredNumber(json, specimen.strength);
        json.key("marked").value(isMarkedPeak(specimen.peak));
        json.key("curve_points").value(static_cast<long long>(specimen.curvePoints));
        json.key("results");
        writeNamedTexts(json, specimen.results);
        json.endObject();
    }
    json.endArray().endObject();
    return json.text();
}

} // namespace vamo::labweb
