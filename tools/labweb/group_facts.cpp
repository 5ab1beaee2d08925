/*
 * Shared readings of a group's stored texts for the page and the exports. They cover which listing
 * columns a method shows, how a column's value is taken, and when a group counts as invalid. They
 * also turn dates, peaks, times and finding kinds into shown text. Most of them work on test_set,
 * a list of name/value texts searched with firstValue.
 */
#include "tools/labweb/group_facts.h"

#include "platform/local_time.h"
#include "platform/number_text.h"
#include "record_files/method_records.h"

#include <chrono>
#include <cmath>

namespace vamo::labweb {
namespace {

constexpr std::string_view testDateKey = "试件日期";

} // namespace

std::vector<ListingColumn> listingColumns(std::string_view method) {
    // The grade header columns serve for "" and for any method name not found; the loop does not
    // stop at a match, so a later record with the same name wins.
    const record_files::BrowserColumns* columns = &record_files::columns::gradeHeader;
    for (const auto& records : record_files::everyMethodRecords) {
        if (records.recordName == method) {
            columns = records.browserColumns;
        }
    }
    std::vector<ListingColumn> shown;
    // headers and keys are read at the same index, so keys must be at least as long as headers.
    for (std::size_t i = 0; i < columns->headers.size(); ++i) {
        if (!columns->headers[i].empty() || !columns->keys[i].empty()) {
            shown.push_back({columns->headers[i], columns->keys[i]});
        }
    }
    return shown;
}

std::string columnValue(const NamedTexts& testSet, const ListingColumn& column) {
    // A column without a key has no value and shows as empty.
    if (column.key.empty()) {
        return "";
    }
    const std::string& value = firstValue(testSet, column.key);
    // Only the 试件日期 column goes through shownDate; every other value is returned as stored.
    return column.key == testDateKey ? shownDate(value) : value;
}

bool isInvalidGroup(const NamedTexts& testSet) {
    return firstValue(testSet, "有效力值") == invalidText || firstValue(testSet, "有效强度") == invalidText;
}

std::string shownDate(std::string_view stored) {
    const std::string iso = lab::isoDate(stored);
    // An empty result from isoDate means the text is not such a date, so the original is kept.
    return iso.empty() ? std::string(stored) : iso;
}

bool isMarkedPeak(std::string_view peak) {
    // Leading spaces are skipped, so "  *12.3" counts as marked; an empty or all-space text does
    // not.
    const auto start = peak.find_first_not_of(' ');
    return start != std::string_view::npos && peak[start] == '*';
}

std::optional<double> storedNumber(std::string_view text) {
    // Everything up to and including the first '*' is dropped, so " *12.3" is parsed as 12.3.
    const auto star = text.find('*');
    if (star != std::string_view::npos) {
        text.remove_prefix(star + 1);
    }
    return platform::parseFloatingPoint(text);
}

std::string localTimeText(double epochSeconds) {
    const auto instant =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(std::floor(epochSeconds))));
    return platform::formatLocalTime(instant, "%Y-%m-%d %H:%M:%S");
}

std::string findingKindText(std::string_view kind) {
    static constexpr std::pair<std::string_view, std::string_view> texts[] = {
        {"gap", "记录缺失"},
        {"entry-changed", "记录被改"},
        {"broken-link", "记录链断开"},
        {"group-changed", "组文件被改"},
        {"group-deleted-outside", "组文件在程序外删除"},
        {"group-unknown", "未记录的组文件"},
    };
    for (const auto& [key, text] : texts) {
        if (key == kind) {
            return std::string(text);
        }
    }
    // A kind not in the table comes back unchanged.
    return std::string(kind);
}

const std::vector<std::string_view>& evaluationKeys() {
    static const std::vector<std::string_view> keys{"有效力值", "有效强度", "弹性模量"};
    return keys;
}

} // namespace vamo::labweb
