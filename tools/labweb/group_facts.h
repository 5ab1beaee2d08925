#pragma once

#include "lab/group_content.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the lab page reads out of a group's stored texts, alike on the page and in its exports.
namespace vamo::labweb {

using lab::NamedTexts;

inline constexpr std::string_view invalidText = "无效";

// One column of the listing: its header and the test_set key that fills it.
struct ListingColumn {
    std::string_view header;
    std::string_view key;
};

// The columns the station's record browser shows for `method` (the record name, 试件类型); for ""
// (every method) the browser's plain columns. Columns without header and key are left out.
std::vector<ListingColumn> listingColumns(std::string_view method);

// The value of a column for a group: the test_set value of its key, 试件日期 as yyyy-mm-dd.
std::string columnValue(const NamedTexts& testSet, const ListingColumn& column);

// Whether the group's evaluation came out 无效 (有效力值 or 有效强度).
bool isInvalidGroup(const NamedTexts& testSet);

// A stored date yyyymmdd shown as yyyy-mm-dd; other texts as they are.
std::string shownDate(std::string_view stored);

// Whether a specimen's 峰值 carries the mark "*" (it broke outside the load lines).
bool isMarkedPeak(std::string_view peak);

// The number of a stored text (峰值 without its mark), or none.
std::optional<double> storedNumber(std::string_view text);

// Seconds since 1970 as local time "yyyy-mm-dd hh:mm:ss".
std::string localTimeText(double epochSeconds);

// A finding about a station's history in words (gap: 记录缺失, ...); an unknown kind as it is.
std::string findingKindText(std::string_view kind);

// The evaluation rows of test_set that the page shows, in this order, when the group has them.
const std::vector<std::string_view>& evaluationKeys();

} // namespace vamo::labweb
