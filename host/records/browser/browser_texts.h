#pragma once

#include <string>
#include <string_view>

namespace vamo::records {

inline constexpr std::string_view browserCaption = "打 印";
inline constexpr std::string_view queryRunningText = "正在查询，请等候。。。。";
inline constexpr std::string_view queryEndedText = "查询结束";
inline constexpr std::string_view noSelectionText = "选择试验纪录";
inline constexpr std::string_view noSelectionCaption = "没选择数据记录";

// The second status panel while a query runs.
inline std::string queryProgressText(std::size_t examined) {
    return "正在查询:" + std::to_string(examined);
}

// The status panel that names the files a query could not read.
std::string unreadableFilesText(const std::string& firstName, std::size_t count);

} // namespace vamo::records
