/*
 * Renders the lab site's HTML pages as strings: log-on, station status, record listing, group
 * detail and problem pages. Each page builds its content and passes it to framed. framed adds the
 * head, an optional script and, only when a user name is given, the section bar with that user and
 * the log-off form. Every stored or requested text goes through e (HTML escaping) before entering
 * markup. cell, groupLink and exportLinks return finished fragments that callers insert as is. The
 * records page builds its pager and export links from listingQuery and the cursors of its first
 * and last groups.
 */
#include "tools/labweb/html_pages.h"

#include "record_files/method_records.h"
#include "tools/labweb/curve_chart.h"
#include "tools/labweb/group_facts.h"
#include "tools/labweb/text_formats.h"

#include <algorithm>

namespace vamo::labweb {
namespace {

enum class Section { None, Stations, Records };

// Short name for htmlEscaped, used on every text that comes from data or the request.
std::string e(std::string_view text) {
    return htmlEscaped(text);
}

// The frame of every page: head, the bar with the sections and the log-off button, the content.
std::string framed(const std::string& title, Section section, const std::string& user,
                   const std::string& content, const std::string& script = "") {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>"
        + e(title) + " · 实验室</title><link rel=\"stylesheet\" href=\"/assets/labweb.css\"></head><body>";
    // An empty user means nobody is logged on; the log-on page passes "" and so gets no navigation
    // bar.
    if (!user.empty()) {
        const auto link = [&](Section which, const char* href, const char* text) {
            // The link of the current section gets class active; Section::None marks none.
            return std::string("<a href=\"") + href + "\"" + (which == section ? " class=\"active\"" : "")
                   + ">" + text + "</a>";
        };
        html += "<header class=\"bar\"><nav>" + link(Section::Stations, "/stations", "站点")
                + link(Section::Records, "/records", "记录")
                + "</nav><form class=\"logoff\" method=\"post\" action=\"/logout\"><span class=\"user\">"
                + e(user) + "</span><button type=\"submit\">退出</button></form></header>";
    }
    html += "<main>" + content + "</main>";
    if (!script.empty()) {
        html += "<script src=\"" + script + "\"></script>";
    }
    return html + "</body></html>\n";
}

// htmlContent goes in unescaped, so callers must escape it first; the label is escaped and placed
// in data-label.
std::string cell(std::string_view label, const std::string& htmlContent, const char* cssClass = nullptr) {
    std::string html = "<td data-label=\"" + e(label) + "\"";
    if (cssClass != nullptr) {
        html += std::string(" class=\"") + cssClass + "\"";
    }
    return html + "><span class=\"value\">" + htmlContent + "</span></td>";
}

std::string groupLink(long long id, const std::string& text) {
    // A group without a number still gets a clickable text, (无组号).
    return "<a href=\"/groups/" + std::to_string(id) + "\">" + e(text.empty() ? "(无组号)" : text) + "</a>";
}

std::string exportLinks(const std::string& base, const std::string& query) {
    // Both links share the query: base /records with "method=X" gives /records.csv?method=X and
    // /records.json?method=X, and the whole href is escaped, so & becomes &amp;.
    const std::string suffix = query.empty() ? "" : "?" + query;
    return "<p class=\"exports\">导出: <a href=\"" + e(base + ".csv" + suffix) + "\">CSV</a> <a href=\""
           + e(base + ".json" + suffix) + "\">JSON</a></p>";
}

} // namespace

std::string logOnPage(const std::string& message, const std::string& name) {
    std::string content = "<section class=\"logon\"><h1>实验室记录 登录</h1>";
    if (!message.empty()) {
        content += "<p class=\"problem\">" + e(message) + "</p>";
    }
    content += "<form method=\"post\" action=\"/login\">"
               "<label>用户名 <input name=\"name\" autocomplete=\"username\" required value=\""
               + e(name)
               + "\"></label>"
                 "<label>密码 <input name=\"password\" type=\"password\" autocomplete=\"current-password\" "
                 "required></label>"
                 "<button type=\"submit\">登录</button></form></section>";
    return framed("登录", Section::None, "", content);
}

std::string stationRows(const std::vector<StationStatus>& stations) {
    if (stations.empty()) {
        // colspan 9 spans the fixed columns; with no stations the optional findings column is not
        // added.
        return "<tr><td colspan=\"9\" class=\"none\">还没有站点的记录</td></tr>";
    }
    std::string rows;
    for (const auto& station : stations) {
        std::string machine = station.machineNumber;
        if (!station.machineSerial.empty()) {
            // Number and serial are joined with " / " only when both are present: "A12" and "S9"
            // give "A12 / S9", and a serial alone gives "S9".
            machine += (machine.empty() ? "" : " / ") + station.machineSerial;
        }
        std::string state =
            station.online ? "<span class=\"online\">在线</span>" : "<span class=\"offline\">离线</span>";
        if (station.lastPassEpoch) {
            state += "<small>同步 " + e(localTimeText(*station.lastPassEpoch)) + "</small>";
        }
        // A dash fills both cells when the station has no last specimen.
        std::string last = "—";
        std::string lastTime = "—";
        if (station.lastSpecimen) {
            const auto& specimen = *station.lastSpecimen;
            // groupLink escapes the group number itself; the method is escaped here.
            last = e(specimen.method) + " " + groupLink(specimen.groupId, specimen.groupNumber);
            if (specimen.number > 0) {
                // Specimen number and peak are added only for a positive specimen number;
                // otherwise only method and group link are shown.
                last += " 第" + std::to_string(specimen.number) + "块 <b>" + e(specimen.peak) + "</b> kN";
            }
            lastTime = e(localTimeText(specimen.changedEpoch));
        }
        rows += "<tr data-station=\"" + std::to_string(station.id) + "\" class=\""
                + (station.online ? "station-online" : "station-offline") + "\">";
        rows += cell("站点",
                     "<a href=\"/records?station=" + std::to_string(station.id) + "\">" + e(station.name)
                         + "</a>",
                     "name");
        rows += cell("单位", e(station.unitName));
        rows += cell("设备", e(machine));
        rows += cell("状态", state, "state");
        rows += cell("今日组数", std::to_string(station.groupsToday), "number groups-today");
        rows += cell("今日试件", std::to_string(station.specimensToday), "number specimens-today");
        rows +=
            cell("今日无效", std::to_string(station.invalidGroupsToday),
                 station.invalidGroupsToday > 0 ? "number invalid-today flagged" : "number invalid-today");
        rows += cell("最后试件", last, "last");
        rows += cell("时间", lastTime, "time");
        // The findings cell is written only when the station has findings data; stationsPage adds
        // the 历史核查 header when any station has it.
        if (station.findings) {
            const auto& findings = *station.findings;
            std::string text = "<span class=\"clean\">无异常</span>";
            // A count of 0 keeps 无异常; otherwise the cell shows the count, the latest kind in words
            // and, when known, its time.
            if (findings.count > 0) {
                text = std::to_string(findings.count) + " 项 · " + e(findingKindText(findings.latestKind));
                if (findings.latestEpoch) {
                    text += "<small>" + e(localTimeText(*findings.latestEpoch)) + "</small>";
                }
            }
            rows += cell("历史核查", text, findings.count > 0 ? "findings flagged" : "findings");
        }
        rows += "</tr>";
    }
    return rows;
}

std::string stationsPage(const std::vector<StationStatus>& stations, const std::string& today,
                         const std::string& user) {
    // The column of the findings about the stations' histories, where the lab keeps histories.
    const bool withHistory = std::any_of(stations.begin(), stations.end(),
                                         [](const StationStatus& s) { return s.findings.has_value(); });
    // The tbody carries the id station-rows and the page loads /assets/stations.js; the export
    // links carry no query, so they cover all stations.
    std::string content =
        "<h1>站点</h1><p class=\"note\">今日 " + e(today)
        + " · <span id=\"refreshed\">每3秒更新</span></p>"
          "<div class=\"table\"><table class=\"stations\"><thead><tr><th>站点</th><th>单位</th>"
          "<th>设备</th><th>状态</th><th>今日组数</th><th>今日试件</th><th>今日无效</th>"
          "<th>最后试件</th><th>时间</th>"
        + (withHistory ? "<th>历史核查</th>" : "") + "</tr></thead><tbody id=\"station-rows\">"
        + stationRows(stations) + "</tbody></table></div>" + exportLinks("/stations", "");
    return framed("站点", Section::Stations, user, content, "/assets/stations.js");
}

std::string recordsPage(const ListingRequest& request, const ListingPage& page,
                        const std::vector<StationChoice>& stations, const std::string& user) {
    std::string form = "<form class=\"filter\" method=\"get\" action=\"/records\">";
    // Filter fields are refilled from the request, escaped, so a submitted form keeps its values.
    form += "<label>日期从 <input type=\"date\" name=\"from\" value=\"" + e(request.dateFrom) + "\"></label>";
    form += "<label>到 <input type=\"date\" name=\"to\" value=\"" + e(request.dateTo) + "\"></label>";
    form += "<label>方法 <select name=\"method\"><option value=\"\">全部</option>";
    for (const auto& method : record_files::everyMethodRecords) {
        // Options have no value attribute, so the method name itself is submitted; the empty 全部
        // option means every method.
        form += "<option" + std::string(method.recordName == request.method ? " selected" : "") + ">"
                + e(method.recordName) + "</option>";
    }
    form += "</select></label><label>站点 <select name=\"station\"><option value=\"\">全部</option>";
    for (const auto& station : stations) {
        form += "<option value=\"" + std::to_string(station.id) + "\""
                + (request.stationId == station.id ? " selected" : "") + ">" + e(station.name) + "</option>";
    }
    form += "</select></label>";
    form += "<label>组号 <input name=\"number\" value=\"" + e(request.number) + "\"></label>";
    form += "<label>每页 <select name=\"size\">";
    // Only these four sizes are offered; a request with any other size shows none of them
    // selected.
    for (const int size : {20, 50, 100, 200}) {
        form += "<option" + std::string(size == request.pageSize ? " selected" : "") + ">"
                + std::to_string(size) + "</option>";
    }
    form += "</select></label><button type=\"submit\">查询</button></form>";

    const auto columns = listingColumns(request.method);
    std::string table = "<div class=\"table\"><table class=\"records\"><thead><tr><th>站点</th>";
    // The 方法 column appears only when listing every method, since a chosen method would repeat in
    // every row.
    if (request.method.empty()) {
        table += "<th>方法</th>";
    }
    for (const auto& column : columns) {
        table += "<th>" + e(column.header) + "</th>";
    }
    table += "<th>评定</th></tr></thead><tbody>";
    for (const auto& group : page.groups) {
        const bool invalid = isInvalidGroup(group.testSet);
        table += "<tr data-group=\"" + std::to_string(group.id) + "\"" + (invalid ? " class=\"invalid\"" : "")
                 + ">";
        table += cell("站点", e(group.station));
        if (request.method.empty()) {
            table += cell("方法", e(group.method));
        }
        bool first = true;
        // Only the first method column's value links to the group page; later columns are plain
        // escaped text.
        for (const auto& column : columns) {
            const std::string value = columnValue(group.testSet, column);
            table += cell(column.header.empty() ? column.key : column.header,
                          first ? groupLink(group.id, value) : e(value));
            first = false;
        }
        table += cell("评定", invalid ? "<span class=\"badge invalid\">无效</span>" : "");
        table += "</tr>";
    }
    if (page.groups.empty()) {
        // colspan counts the method columns plus 3 for 站点, 方法 and 评定.
        table += "<tr><td class=\"none\" colspan=\"" + std::to_string(columns.size() + 3)
                 + "\">没有符合条件的记录</td></tr>";
    }
    table += "</tbody></table></div>";

    const std::string query = listingQuery(request, ListingUse::Page);
    // base ends in & whenever there is a query, so before= or after= can be appended directly.
    const std::string base = "/records?" + query + (query.empty() ? "" : "&");
    std::string pager = "<nav class=\"pager\">";
    // 上一页 pages before the first row's cursor and 下一页 after the last row's; each appears only when
    // the page has rows and more groups exist in that direction.
    if (page.hasNewer && !page.groups.empty()) {
        pager += "<a href=\"" + e(base + "before=" + urlEncoded(cursorText(page.groups.front().cursor())))
                 + "\">上一页</a>";
    }
    if (page.hasOlder && !page.groups.empty()) {
        pager += "<a href=\"" + e(base + "after=" + urlEncoded(cursorText(page.groups.back().cursor())))
                 + "\">下一页</a>";
    }
    pager += "</nav>";
    // The export links use a copy of the request with pageSize set to defaultExportSize, so
    // exports do not inherit the page's size.
    ListingRequest exported = request;
    exported.pageSize = defaultExportSize;
    const std::string content = "<h1>记录</h1>" + form + table + pager
                                + exportLinks("/records", listingQuery(exported, ListingUse::Export));
    return framed("记录", Section::Records, user, content);
}

std::string groupPage(const GroupDetail& detail, const std::string& user) {
    const auto& group = detail.group;
    // The heading's number is read through a column with header 组号 and key 试件编号, the same key the
    // exports use for "number".
    const std::string number = columnValue(group.testSet, {"组号", "试件编号"});
    const bool invalid = isInvalidGroup(group.testSet);
    std::string content = "<h1>" + e(group.method) + " 组号 " + e(number) + "</h1>";
    content += "<p class=\"note\">站点 <a href=\"/records?station=" + std::to_string(group.stationId) + "\">"
               + e(group.station) + "</a> · 文件 " + e(group.fileName) + "</p>";

    content += "<div class=\"group-layout\"><div class=\"group-facts\">";
    content +=
        "<section class=\"evaluation" + std::string(invalid ? " invalid" : "") + "\"><h2>评定</h2><dl>";
    // Evaluation rows follow the order of evaluationKeys, each taken from the first matching
    // test_set entry; keys the group lacks are skipped.
    for (const auto key : evaluationKeys()) {
        for (const auto& [name, value] : group.testSet) {
            if (name == key) {
                // A value equal to 无效 gets class invalid on its dd.
                content += "<dt>" + e(name) + "</dt><dd" + (value == invalidText ? " class=\"invalid\"" : "")
                           + ">" + e(value) + "</dd>";
                break;
            }
        }
    }
    content += "</dl>" + std::string(invalid ? "<p class=\"badge invalid\">本组无效</p>" : "") + "</section>";

    content +=
        "<section><h2>试件</h2><div class=\"table\"><table class=\"specimens\"><thead><tr><th>试件</th>"
        "<th>峰值 (kN)</th><th>强度 (MPa)</th><th>标记</th><th>曲线点数</th></tr></thead><tbody>";
    std::vector<ChartCurve> curves;
    for (const auto& specimen : detail.specimens) {
        const bool marked = isMarkedPeak(specimen.peak);
        content += "<tr data-specimen=\"" + std::to_string(specimen.number) + "\">";
        // The swatch uses the same specimenColour as the chart, so each row matches its curve.
        content += cell("试件",
                        "<svg class=\"swatch\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\""
                            + std::string(specimenColour(specimen.number)) + "\"/></svg>第"
                            + std::to_string(specimen.number) + "块");
        content += cell("峰值 (kN)", e(specimen.peak), "number");
        content += cell("强度 (MPa)", e(specimen.strength), "number");
        content += cell("标记", marked ? "* 断于加荷线外" : "");
        content += cell("曲线点数",
                        specimen.curvePoints > 0 ? std::to_string(specimen.curvePoints) : "无曲线", "number");
        content += "</tr>";
        // Every specimen is passed to the chart, even one without points; curveChartSvg leaves
        // empty curves out.
        curves.push_back({specimen.number, specimen.curve});
    }
    if (detail.specimens.empty()) {
        // colspan 5 spans the five specimen columns.
        content += "<tr><td class=\"none\" colspan=\"5\">本组还没有试件</td></tr>";
    }
    content += "</tbody></table></div></section></div>";

    // The trailing </div> closes the group-layout block opened before the facts, so facts,
    // specimens and chart share it.
    content += "<section class=\"group-chart\"><h2>曲线</h2><div class=\"chart-box\">" + curveChartSvg(curves)
               + "</div></section></div>";

    content += "<section><h2>试验参数</h2><div class=\"table\"><table class=\"test-set\"><tbody>";
    for (const auto& [name, value] : group.testSet) {
        content += "<tr><th>" + e(name) + "</th><td>" + e(value) + "</td></tr>";
    }
    content += "</tbody></table></div></section>";
    // Group exports take no query; the id in the path picks the group.
    content += exportLinks("/groups/" + std::to_string(group.id), "");
    // The title joins method and group number; framed escapes it.
    return framed(group.method + " " + number, Section::Records, user, content);
}

std::string problemPage(const std::string& title, const std::string& reason, const std::string& user) {
    // A problem page keeps the bar when a user is given and links back to both sections.
    return framed(title, Section::None, user,
                  "<h1>" + e(title) + "</h1><p class=\"problem\">" + e(reason)
                      + "</p><p><a href=\"/stations\">站点</a> · <a href=\"/records\">记录</a></p>");
}

} // namespace vamo::labweb
