#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace vamo::records {

// The grid of the window 查看: four columns, twelve rows; row 0 and column 0 are headers.
inline constexpr int viewRows = 12;
inline constexpr int viewColumns = 4;
inline constexpr std::array<int, viewColumns> viewColumnWidths{100, 200, 120, 120};
using ViewGrid = std::array<std::array<std::string, viewColumns>, viewRows>;

// The view of the group file at `path`: the headers and labels, 试件编号, 试件日期 (yyyy-mm-dd) and 试验人,
// 峰值 and 强度 of specimens 1 to 6 where the file holds them, 有效力值 and 有效强度. None when the file
// does not exist. Throws storage::DatabaseError when it cannot be read.
std::optional<ViewGrid> readGroupView(const std::filesystem::path& path);

} // namespace vamo::records
