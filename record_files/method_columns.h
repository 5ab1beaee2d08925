#pragma once

#include <array>
#include <string_view>

// What a record browser shows of each method's groups: the station's browser grid and the lab's page.
namespace vamo::record_files {

// The columns of the record browser's grid that a method fills (the grid adds hidden ones after them).
inline constexpr int gridVisibleColumns = 7;

// What the grid shows of one method's groups: per visible column the header and the test_set key whose
// value fills it (empty: the column stays blank). The date column holds 试件日期 shown as yyyy-mm-dd.
struct BrowserColumns {
    std::array<std::string_view, gridVisibleColumns> headers;
    std::array<std::string_view, gridVisibleColumns> keys;
};

// The column sets the methods share.
namespace columns {

inline constexpr std::array<std::string_view, gridVisibleColumns> commonKeys{
    "试件编号", "试件龄期", "强度等级", "已试验块数", "有效力值", "有效强度", "试件日期"};

inline constexpr BrowserColumns common{
    {"组号", "龄期", "试件品种", "本组个数", "有效力值", "有效强度", "试验日期"}, commonKeys};
// Grade in column 2 under its own name.
inline constexpr BrowserColumns gradeHeader{
    {"组号", "龄期", "强度等级", "本组个数", "有效力值", "有效强度", "试验日期"}, commonKeys};
inline constexpr BrowserColumns modulus{
    {"组号", "龄期", "强度等级", "本组个数", "有效力值", "弹性模量", "试验日期"}, commonKeys};
// No age and no grade.
inline constexpr BrowserColumns noAgeNoGrade{
    {"组号", "龄期", "", "本组个数", "有效力值", "有效强度", "试验日期"},
    {"试件编号", "", "", "已试验块数", "有效力值", "有效强度", "试件日期"}};
inline constexpr BrowserColumns noGrade{
    {"组号", "龄期", "", "本组个数", "有效力值", "有效强度", "试验日期"},
    {"试件编号", "试件龄期", "", "已试验块数", "有效力值", "有效强度", "试件日期"}};
// Steel balls: nominal diameter and tolerance grade instead of age and grade.
inline constexpr BrowserColumns steelBalls{
    {"组号", "直径", "公差等级", "本组个数", "有效力值", "有效强度", "试验日期"},
    {"试件编号", "公称直径", "公差等级", "已试验块数", "有效力值", "有效强度", "试件日期"}};

} // namespace columns
} // namespace vamo::record_files
