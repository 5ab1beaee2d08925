#pragma once

#include "record_files/method_columns.h"

#include <array>
#include <string_view>

namespace vamo::records {

using record_files::gridVisibleColumns;

// The result grid of the record browser: the visible columns of the method (record_files::BrowserColumns),
// then the group file's name (hidden), the station of a group listed from the lab database (shown for that
// source) and the lab database's id of that group (hidden). Rows of the station's own folder leave the last
// two empty.
inline constexpr int gridColumns = 10;
inline constexpr int gridFileNameColumn = 7;
inline constexpr int gridStationColumn = 8;
inline constexpr int gridLabGroupColumn = 9;
inline constexpr int gridDateColumn = 6;
inline constexpr std::string_view stationColumnHeader = "站点";

// The headers of the grid before any query and after the listed groups were deleted.
const std::array<std::string_view, gridVisibleColumns>& plainGridHeaders();

// The test_set keys the grid reads, of every method, 试件类型 first.
const std::array<std::string_view, 10>& gridKeys();

inline constexpr std::string_view methodNameKey = "试件类型";
inline constexpr std::string_view groupNumberKey = "试件编号";
inline constexpr std::string_view testDateKey = "试件日期";
inline constexpr std::string_view testerKey = "试验人";
inline constexpr std::string_view validForceKey = "有效力值";
inline constexpr std::string_view validStrengthKey = "有效强度";

} // namespace vamo::records
