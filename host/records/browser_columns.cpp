/*
 * Supplies the record browser grid's default headers and the fixed list of test_set keys it reads.
 */
#include "host/records/browser_columns.h"

namespace vamo::records {

const std::array<std::string_view, gridVisibleColumns>& plainGridHeaders() {
    return record_files::columns::gradeHeader.headers;
}

// Ten keys, with 试件类型 taken from methodNameKey so both stay equal.
const std::array<std::string_view, 10>& gridKeys() {
    static constexpr std::array<std::string_view, 10> keys{
        methodNameKey, "试件编号", "试件日期", "试件龄期", "强度等级",
        "已试验块数",  "有效力值", "有效强度", "公称直径", "公差等级"};
    return keys;
}

} // namespace vamo::records
