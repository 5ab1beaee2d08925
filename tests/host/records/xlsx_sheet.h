#pragma once

#include "tests/support/command_output.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vamo::records::testing {

// The first sheet's XML of an .xlsx file, unpacked with unzip; "" when there is none.
inline std::string sheetXml(const std::filesystem::path& workbook) {
    const std::string command = "unzip -p '" + workbook.string() + "' xl/worksheets/sheet1.xml 2>/dev/null";
    return vamo::testing::runCommand(command).text;
}

// The texts and numbers of a sheet's cells, row by row, as they appear in its XML.
inline std::vector<std::vector<std::string>> sheetRows(const std::string& xml) {
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while ((at = xml.find("<row ", at)) != std::string::npos) {
        const std::size_t end = xml.find("</row>", at);
        const std::string row = xml.substr(at, end - at);
        std::vector<std::string> cells;
        std::size_t cell = 0;
        while ((cell = row.find("<c ", cell)) != std::string::npos) {
            const std::size_t close = row.find("</c>", cell);
            const std::string content = row.substr(cell, close - cell);
            for (const auto& [open, shut] :
                 {std::pair<std::string, std::string>{"<t>", "</t>"}, {"<v>", "</v>"}}) {
                const auto start = content.find(open);
                if (start != std::string::npos) {
                    cells.push_back(
                        content.substr(start + open.size(), content.find(shut) - start - open.size()));
                }
            }
            cell = close;
        }
        rows.push_back(cells);
        at = end;
    }
    return rows;
}

// The text or number of the cell at `reference` ("AJ3"), "" when the sheet has no such cell.
inline std::string sheetCell(const std::string& xml, const std::string& reference) {
    const auto cell = xml.find("<c r=\"" + reference + "\"");
    if (cell == std::string::npos) {
        return {};
    }
    const std::string content = xml.substr(cell, xml.find("</c>", cell) - cell);
    for (const auto& [open, shut] : {std::pair<std::string, std::string>{"<t>", "</t>"}, {"<v>", "</v>"}}) {
        const auto start = content.find(open);
        if (start != std::string::npos) {
            return content.substr(start + open.size(), content.find(shut) - start - open.size());
        }
    }
    return {};
}

} // namespace vamo::records::testing
