#pragma once

#include "host/records/browser_columns.h"
#include "host/records/record_list.h"
#include "host/records/record_source.h"
#include "host/reports/report_data.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::records {

// What an export reports while it reads the group files and writes the workbook.
class ExportEvents {
public:
    virtual ~ExportEvents() = default;
    // Before the group file of each listed group is read, with the number of groups read so far and the
    // number listed: the moment to show progress. False cancels the export.
    virtual bool proceed(std::size_t groupsRead, std::size_t groupsListed) = 0;
    // Before each group's row is written to the workbook, with the rows written so far, and once more
    // when the workbook is whole, before it takes the place of the chosen file. False cancels the export
    // and removes the unfinished workbook. By default the export goes on.
    virtual bool proceedWriting(std::size_t /*rowsWritten*/, std::size_t /*rowsListed*/) { return true; }
};

struct ExportOutcome {
    // False when the export was cancelled: nothing was written and a file that was there stays.
    bool complete = false;
    std::size_t groups = 0;
    // Listed files whose specimens could not be read (gone or damaged): their rows hold the grid's values.
    std::vector<std::string> unreadableFiles;
};

// The specimens an export writes per group: 1 to 15, as on the report; result tables of higher numbers
// are left out.
inline constexpr int exportedSpecimens = reports::maxReportSpecimens;

// Writes the listed groups to the Excel workbook `file` (.xlsx), one sheet named `sheetName`: a header
// row, then one row per group in the grid's order with the seven visible columns, followed by 峰值 and
// 强度 of each of its specimens 1 to 15 (read from `source`). Rows listed from the lab database carry
// their station: the sheet then begins with a column 站点. Counts and
// results that are plain decimal numbers are written as numbers with their decimals, everything else as
// text. The group files are read first; the workbook is then made under a temporary name beside `file`,
// synced and renamed into place, so an existing file is replaced only by a complete one and no partial
// file stays behind, also when the export is cancelled while it reads or writes. `list` must not change
// during the call. Throws platform::FileError naming `file` when it cannot be written.
ExportOutcome exportGroups(const std::filesystem::path& file, std::string_view sheetName,
                           const std::array<std::string_view, gridVisibleColumns>& headers,
                           const RecordList& list, RecordSource& source, ExportEvents& events);
// The same for groups of the station's output folder.
ExportOutcome exportGroups(const std::filesystem::path& file, std::string_view sheetName,
                           const std::array<std::string_view, gridVisibleColumns>& headers,
                           const RecordList& list, const std::filesystem::path& outputFolder,
                           ExportEvents& events);
// The same without progress and without cancelling.
ExportOutcome exportGroups(const std::filesystem::path& file, std::string_view sheetName,
                           const std::array<std::string_view, gridVisibleColumns>& headers,
                           const RecordList& list, const std::filesystem::path& outputFolder);

} // namespace vamo::records
