/*
 * Fills the fixed 12 by 4 grid of the 查看 window from a group file. Column 0 holds the labels and
 * column 1 the group number, date and tester. Columns 2 and 3 hold peak and strength for specimens
 * 1 to 6, and the last two rows hold the valid force and valid strength.
 */
#include "host/records/group_view.h"

#include "host/records/browser_columns.h"
#include "host/records/group_filter.h"
#include "record_files/group_tables.h"
#include "storage/database.h"

#include <system_error>

namespace vamo::records {
namespace {

constexpr int viewedSpecimens = 6;

} // namespace

std::optional<ViewGrid> readGroupView(const std::filesystem::path& path) {
    std::error_code error;
    // A missing path, a folder, or an error while checking all give none instead of an exception.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    auto database = storage::Database::open(path.string());
    ViewGrid grid{};
    grid[0] = {" 序号", "", " 力值 (kN)", " 强度 (MPa)"};
    static constexpr std::array<const char*, viewRows - 1> labels{
        "试件编号:", "试验日期:", "试验人:", "第一块",   "第二块",  "第三块",
        "第四块",    "第五块",    "第六块",  "有效力值", "有效强度"};
    for (std::size_t row = 1; row < viewRows; ++row) {
        grid[row][0] = labels[row - 1];
    }
    const record_files::TestSetValues values = record_files::readTestSetValues(database);
    grid[1][1] = values.value(groupNumberKey);
    grid[2][1] = shownDate(values.value(testDateKey));
    grid[3][1] = values.value(testerKey);
    for (int specimen = 1; specimen <= viewedSpecimens; ++specimen) {
        if (const auto result = record_files::readSpecimenResult(database, specimen)) {
            // Specimen s goes into row 3 + s, so specimens 1 to 6 fill rows 4 to 9 under the
            // labels 第一块 to 第六块. A specimen without a result leaves its row blank.
            auto& row = grid[static_cast<std::size_t>(3 + specimen)];
            row[2] = result->peak;
            row[3] = result->strength;
        }
    }
    grid[10][2] = values.value(validForceKey);
    grid[11][3] = values.value(validStrengthKey);
    return grid;
}

} // namespace vamo::records
