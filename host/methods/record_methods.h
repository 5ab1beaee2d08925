#pragma once

#include <array>
#include <string_view>

namespace vamo::records {

// One test method as the record browser and the report printing know it, in the order of the
// browser's method list: the name a group file carries as 试件类型, the prefix its file name begins
// with, the heading table of the report headings in print/print_tab.mdb, the report template relative
// to the program folder, and the default title and standard line of the heading editor (empty for a
// method without defaults).
struct RecordMethod {
    std::string_view name;
    std::string_view recordPrefix;
    std::string_view headingTable;
    std::string_view reportTemplate;
    std::string_view defaultTitle;
    std::string_view defaultStandard;
};

inline constexpr int recordMethodCount = 17;

const std::array<RecordMethod, recordMethodCount>& recordMethods();

// The method of the browser list at `index`; an index outside the list falls back to the first entry.
const RecordMethod& recordMethod(int index);

// The index of the method named `name` in the browser list, or -1.
int recordMethodIndex(std::string_view name);

} // namespace vamo::records
