#pragma once

#include "host/records/browser/browser_columns.h"
#include "host/records/browser/record_list.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::records {

struct ExportOutcome {
    std::size_t groups = 0;
    // Listed files whose specimens could not be read (gone or damaged): their rows hold the grid's values.
    std::vector<std::string> unreadableFiles;
};

// Writes the listed groups to the Excel workbook `file` (.xlsx), one sheet named `sheetName`: a header
// row, then one row per group in the grid's order with the seven visible columns, followed by 峰值 and
// 强度 of each of its specimens (read from the group file in the output folder). Counts and results
// that are plain decimal numbers are written as numbers with their decimals, everything else as text.
// The workbook is made under a temporary name and renamed into place, so an existing file is replaced
// only by a complete one. Throws platform::FileError when it cannot be written.
ExportOutcome exportGroups(const std::filesystem::path& file, std::string_view sheetName,
                           const std::array<std::string_view, gridVisibleColumns>& headers,
                           const RecordList& list, const std::filesystem::path& outputFolder);

} // namespace vamo::records
