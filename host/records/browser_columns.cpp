#include "host/records/browser_columns.h"

#include "host/methods/record_methods.h"

namespace vamo::records {
namespace {

using Headers = std::array<std::string_view, gridVisibleColumns>;

constexpr Headers commonKeys{"试件编号", "试件龄期", "强度等级", "已试验块数",
                             "有效力值", "有效强度", "试件日期"};

constexpr BrowserColumns common{{"组号", "龄期", "试件品种", "本组个数", "有效力值", "有效强度", "试验日期"},
                                commonKeys};
// Grade in column 2 under its own name.
constexpr BrowserColumns gradeHeader{
    {"组号", "龄期", "强度等级", "本组个数", "有效力值", "有效强度", "试验日期"}, commonKeys};
constexpr BrowserColumns modulus{{"组号", "龄期", "强度等级", "本组个数", "有效力值", "弹性模量", "试验日期"},
                                 commonKeys};
// No age and no grade.
constexpr BrowserColumns noAgeNoGrade{{"组号", "龄期", "", "本组个数", "有效力值", "有效强度", "试验日期"},
                                      {"试件编号", "", "", "已试验块数", "有效力值", "有效强度", "试件日期"}};
constexpr BrowserColumns noGrade{
    {"组号", "龄期", "", "本组个数", "有效力值", "有效强度", "试验日期"},
    {"试件编号", "试件龄期", "", "已试验块数", "有效力值", "有效强度", "试件日期"}};
// Steel balls: nominal diameter and tolerance grade instead of age and grade.
constexpr BrowserColumns steelBalls{
    {"组号", "直径", "公差等级", "本组个数", "有效力值", "有效强度", "试验日期"},
    {"试件编号", "公称直径", "公差等级", "已试验块数", "有效力值", "有效强度", "试件日期"}};

// In the order of the browser's method list.
constexpr std::array<const BrowserColumns*, recordMethodCount> columnsByMethod{
    &common, // 普通混凝土抗压
    &common, // 普通混凝土抗折
    &common, // 普通混凝土劈裂抗拉
    &common, // 普通混凝土轴心抗压
    &common, // 水泥胶砂抗压
    &gradeHeader, // 建筑砂浆抗压
    &modulus, // 普通混凝土弹性模量
    &noAgeNoGrade, // 通用试验
    &common, // 无侧限抗压
    &noAgeNoGrade, // 公路岩体抗压
    &noGrade, // 砌墙砖抗压
    &common, // 蒸压加气砌块抗压
    &common, // 烧结普通砖抗折
    &common, // 烧结普通砖抗压
    &common, // 砌墙砖抗折
    &common, // 水泥净浆抗压
    &steelBalls, // 钢珠抗压
};

} // namespace

const BrowserColumns& browserColumns(int methodIndex) {
    if (methodIndex < 0 || methodIndex >= recordMethodCount) {
        methodIndex = 0;
    }
    return *columnsByMethod[static_cast<std::size_t>(methodIndex)];
}

const Headers& plainGridHeaders() {
    return gradeHeader.headers;
}

const std::array<std::string_view, 10>& gridKeys() {
    static constexpr std::array<std::string_view, 10> keys{
        methodNameKey, "试件编号", "试件日期", "试件龄期", "强度等级",
        "已试验块数",  "有效力值", "有效强度", "公称直径", "公差等级"};
    return keys;
}

} // namespace vamo::records
