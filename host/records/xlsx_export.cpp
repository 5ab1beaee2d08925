/*
 * Exports listed test groups to a one-sheet .xlsx workbook through libxlsxwriter. exportGroups
 * first reads every group's specimen results from a RecordSource, asking ExportEvents::proceed
 * before each read. writeWorkbook then builds the sheet under a hidden temporary name beside the
 * target: a bold header row, then one row per group. Workbook owns the library handle and its
 * cached formats, SheetWriter sends every cell write through Workbook::check so library errors
 * throw, and SheetColumns maps grid columns and specimen numbers to sheet columns. UnfinishedFile
 * deletes the temporary file on every exit; a finished workbook has already been moved over the
 * target by then.
 */
#include "host/records/xlsx_export.h"

#include "platform/file_io.h"
#include "platform/number_text.h"
#include "platform/platform_error.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <xlsxwriter.h>

namespace vamo::records {
namespace {

// Grid columns written as numbers when they hold one: 本组个数, 有效力值, 有效强度.
constexpr std::array<bool, gridVisibleColumns> numericColumns{false, false, false, true, true, true, false};
// Longest fraction plainNumber accepts; it also keeps decimalsFormat to at most 11 cached formats,
// for 0 to 10 decimals.
constexpr std::size_t maxNumberDecimals = 10;

// One group's results as read for the export; when the file could not be read, results stay empty
// and the row holds only the grid's cells.
struct Specimens {
    SpecimenResults results;
    bool readable = true;
};

// The number a text spells when it is a plain decimal ("-12", "30.25"), with its count of decimals.
struct PlainNumber {
    double value = 0;
    std::size_t decimals = 0;
};

// The shape is checked before parsing: an optional leading '-', at least one digit before any
// point, and if there is a point, 1 to 10 digits after it. So "-12" gives {-12, 0} and "30.25"
// gives {30.25, 2}, while "12.", ".5", "1e3", "+1" and "" give nullopt and are written as text.
std::optional<PlainNumber> plainNumber(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') {
        digits.remove_prefix(1);
    }
    const auto point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const auto allDigits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction)
        || (point != std::string_view::npos && fraction.empty()) || fraction.size() > maxNumberDecimals) {
        return std::nullopt;
    }
    const auto value = platform::parseFloatingPoint(text);
    if (!value) {
        return std::nullopt;
    }
    return PlainNumber{*value, fraction.size()};
}

// The workbook made at `file` (a temporary name); errors name `target`, the file the user chose.
class Workbook {
public:
    Workbook(const std::filesystem::path& file, const std::filesystem::path& target) : target_(target) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows are written in order; memory stays small
        // In constant-memory mode libxlsxwriter writes out each row once a later row is started,
        // so cells must come in ascending row order, as writeWorkbook writes them.
        workbook_ = workbook_new_opt(file.c_str(), &options);
        if (workbook_ == nullptr) {
            throw platform::FileError("无法建立Excel文件 " + target.string());
        }
    }
    // Reached with an open handle when an exception or a cancel ends writeWorkbook early; closing
    // writes the unfinished file, which UnfinishedFile then removes.
    ~Workbook() {
        if (workbook_ != nullptr) {
            workbook_close(workbook_);
        }
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_worksheet* addSheet(std::string_view name) {
        // libxlsxwriter returns null for a sheet name it refuses; the sheet then gets the
        // library's default name instead of failing the export.
        lxw_worksheet* sheet = workbook_add_worksheet(workbook_, std::string(name).c_str());
        if (sheet == nullptr) {
            sheet = workbook_add_worksheet(workbook_, nullptr);
        }
        if (sheet == nullptr) {
            throw platform::FileError("无法建立Excel工作表 " + target_.string());
        }
        return sheet;
    }

    lxw_format* bold() {
        if (bold_ == nullptr) {
            bold_ = workbook_add_format(workbook_);
            format_set_bold(bold_);
        }
        return bold_;
    }

    // A number format showing exactly `decimals` decimals.
    lxw_format* decimalsFormat(std::size_t decimals) {
        // One format per decimal count, created once; e.g. "30.250" gives decimals 3 and pattern
        // "0.000", so the cell keeps its trailing zero.
        auto& format = numberFormats_[decimals];
        if (format == nullptr) {
            format = workbook_add_format(workbook_);
            const std::string pattern = decimals == 0 ? "0" : "0." + std::string(decimals, '0');
            format_set_num_format(format, pattern.c_str());
        }
        return format;
    }

    void close() {
        // The handle is cleared before check may throw, so the destructor never closes it a second
        // time.
        const lxw_error result = workbook_close(workbook_);
        workbook_ = nullptr;
        check(result);
    }

    void check(lxw_error result) const {
        if (result != LXW_NO_ERROR) {
            throw platform::FileError("无法写入Excel文件 " + target_.string() + ": " + lxw_strerror(result));
        }
    }

private:
    std::filesystem::path target_;
    lxw_workbook* workbook_ = nullptr;
    lxw_format* bold_ = nullptr;
    std::map<std::size_t, lxw_format*> numberFormats_;
};

class SheetWriter {
public:
    SheetWriter(Workbook& workbook, lxw_worksheet* sheet) : workbook_(workbook), sheet_(sheet) {}

    void text(lxw_row_t row, lxw_col_t column, std::string_view value, lxw_format* format = nullptr) {
        // Empty values write no cell, so the cell stays blank.
        if (!value.empty()) {
            workbook_.check(worksheet_write_string(sheet_, row, column, std::string(value).c_str(), format));
        }
    }
    void numberOrText(lxw_row_t row, lxw_col_t column, std::string_view value) {
        if (const auto number = plainNumber(value)) {
            workbook_.check(worksheet_write_number(sheet_, row, column, number->value,
                                                   workbook_.decimalsFormat(number->decimals)));
        } else {
            text(row, column, value);
        }
    }

private:
    Workbook& workbook_;
    lxw_worksheet* sheet_;
};

std::string specimenHeader(int number, std::string_view what) {
    return "第" + std::to_string(number) + "块" + std::string(what);
}

// The sheet's columns: 站点 first when rows carry their station, then the grid's, then the specimens'.
class SheetColumns {
public:
    explicit SheetColumns(bool withStation) : first_(withStation ? 1 : 0) {}
    lxw_col_t grid(std::size_t column) const { return static_cast<lxw_col_t>(first_ + column); }
    // Each specimen takes two adjacent columns, peak then strength, after the grid's columns; with
    // the seven grid columns and no station, specimen 1 starts at column 7, and with a station,
    // specimen 2 starts at 1 + 7 + 2 = 10.
    lxw_col_t specimen(int number) const {
        return static_cast<lxw_col_t>(first_ + gridVisibleColumns + 2 * (number - 1));
    }

private:
    int first_;
};

// One row with a station is enough to add the column for all rows; rows without one leave it
// blank.
bool listsStations(const RecordList& list) {
    for (std::size_t row = 0; row < list.size(); ++row) {
        if (!list.row(row)[gridStationColumn].empty()) {
            return true;
        }
    }
    return false;
}

// Writes the workbook at `file`; false when the events cancelled it (the file may then be there, unfinished).
bool writeWorkbook(const std::filesystem::path& file, const std::filesystem::path& target,
                   std::string_view sheetName,
                   const std::array<std::string_view, gridVisibleColumns>& headers, const RecordList& list,
                   const std::vector<Specimens>& specimens, ExportEvents& events) {
    Workbook workbook(file, target);
    lxw_worksheet* sheet = workbook.addSheet(sheetName);
    SheetWriter writer(workbook, sheet);

    const bool withStation = listsStations(list);
    const SheetColumns columns(withStation);
    // The highest specimen number over all groups decides how many column pairs get headers;
    // groups with fewer specimens leave the rest blank.
    int mostSpecimens = 0;
    for (const Specimens& group : specimens) {
        for (const auto& [number, result] : group.results) {
            mostSpecimens = std::max(mostSpecimens, number);
        }
    }
    if (withStation) {
        writer.text(0, 0, stationColumnHeader, workbook.bold());
    }
    for (std::size_t column = 0; column < headers.size(); ++column) {
        writer.text(0, columns.grid(column), headers[column], workbook.bold());
    }
    for (int number = 1; number <= mostSpecimens; ++number) {
        writer.text(0, columns.specimen(number), specimenHeader(number, "峰值"), workbook.bold());
        writer.text(0, columns.specimen(number) + 1, specimenHeader(number, "强度"), workbook.bold());
    }
    worksheet_set_column(sheet, 0, columns.grid(0), 22, nullptr);
    worksheet_set_column(sheet, columns.grid(1), columns.specimen(mostSpecimens + 1), 11, nullptr);

    for (std::size_t row = 0; row < list.size(); ++row) {
        // A cancel returns with the workbook still open; its destructor writes the unfinished file
        // and exportGroups removes it.
        if (!events.proceedWriting(row, list.size())) {
            return false;
        }
        // Row 0 holds the headers, so list row n goes to sheet row n + 1; specimens[row] matches
        // because exportGroups adds exactly one entry per listed row.
        const auto sheetRow = static_cast<lxw_row_t>(row + 1);
        const GroupRow& cells = list.row(row);
        if (withStation) {
            writer.text(sheetRow, 0, cells[gridStationColumn]);
        }
        for (std::size_t column = 0; column < gridVisibleColumns; ++column) {
            if (numericColumns[column]) {
                writer.numberOrText(sheetRow, columns.grid(column), cells[column]);
            } else {
                writer.text(sheetRow, columns.grid(column), cells[column]);
            }
        }
        for (const auto& [number, result] : specimens[row].results) {
            writer.numberOrText(sheetRow, columns.specimen(number), result.peak);
            writer.numberOrText(sheetRow, columns.specimen(number) + 1, result.strength);
        }
    }
    workbook.close();
    // Closing, which throws on failure, comes before this last call, so a cancel here still leaves
    // the chosen file untouched.
    return events.proceedWriting(list.size(), list.size());
}

// Removes the file when it goes out of scope.
class UnfinishedFile {
public:
    explicit UnfinishedFile(std::filesystem::path file) : file_(std::move(file)) {}
    ~UnfinishedFile() {
        std::error_code ignored;
        // The error_code overload is used so the missing file, the normal case after the rename,
        // throws nothing from a destructor.
        std::filesystem::remove(file_, ignored);
    }
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;

private:
    std::filesystem::path file_;
};

struct NoExportEvents : ExportEvents {
    bool proceed(std::size_t, std::size_t) override { return true; }
};

} // namespace

ExportOutcome exportGroups(const std::filesystem::path& file, std::string_view sheetName,
                           const std::array<std::string_view, gridVisibleColumns>& headers,
                           const RecordList& list, RecordSource& source, ExportEvents& events) {
    ExportOutcome outcome;
    // The group files are read before anything is written, so that a cancel leaves no file to clean up.
    std::vector<Specimens> specimens;
    specimens.reserve(list.size());
    // The loop runs one step past the last row so proceed is also called once all groups are read;
    // this is the last chance to cancel before any file exists. An empty list gets a single call
    // with 0, 0.
    for (std::size_t row = 0; row <= list.size(); ++row) {
        if (!events.proceed(row, list.size())) {
            // On cancel, complete stays false, but unreadableFiles still lists the files found so
            // far.
            return outcome;
        }
        if (row == list.size()) {
            break;
        }
        Specimens group;
        if (auto results = source.specimenResults(list.row(row), exportedSpecimens)) {
            group.results = std::move(*results);
        } else {
            group.readable = false;
        }
        specimens.push_back(std::move(group));
        if (!specimens.back().readable) {
            outcome.unreadableFiles.push_back(list.fileName(row));
        }
    }

    // Beside the target so the rename stays in one folder; e.g. /d/out.xlsx gives
    // /d/.out.xlsx.partial.
    const std::filesystem::path partial = file.parent_path() / ("." + file.filename().string() + ".partial");
    // Whatever ends the export, the unfinished workbook goes; a finished one has been renamed by then.
    const UnfinishedFile unfinished(partial);
    try {
        if (!writeWorkbook(partial, file, sheetName, headers, list, specimens, events)) {
            return outcome;
        }
        platform::replaceWithFinishedFile(partial, file);
    } catch (const std::filesystem::filesystem_error& error) {
        throw platform::FileError("无法写入Excel文件 " + file.string() + ": " + error.code().message());
    }
    outcome.complete = true;
    outcome.groups = list.size();
    return outcome;
}

ExportOutcome exportGroups(const std::filesystem::path& file, std::string_view sheetName,
                           const std::array<std::string_view, gridVisibleColumns>& headers,
                           const RecordList& list, const std::filesystem::path& outputFolder,
                           ExportEvents& events) {
    StationFolderSource source(outputFolder);
    return exportGroups(file, sheetName, headers, list, source, events);
}

ExportOutcome exportGroups(const std::filesystem::path& file, std::string_view sheetName,
                           const std::array<std::string_view, gridVisibleColumns>& headers,
                           const RecordList& list, const std::filesystem::path& outputFolder) {
    NoExportEvents events;
    return exportGroups(file, sheetName, headers, list, outputFolder, events);
}

} // namespace vamo::records
