#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vamo::records {

inline constexpr std::string_view browserCaption = "打 印";
inline constexpr std::string_view queryRunningText = "正在查询，请等候。。。。";
inline constexpr std::string_view queryEndedText = "查询结束";
// A query stopped before it examined every group: the grid holds the groups found until then.
inline constexpr std::string_view queryStoppedText = "查询已停止";
inline constexpr std::string_view queryFailedText = "查询失败";
inline constexpr std::string_view noSelectionText = "选择试验纪录";
inline constexpr std::string_view noSelectionCaption = "没选择数据记录";

// The second status panel while a query runs.
inline std::string queryProgressText(std::size_t examined) {
    return "正在查询:" + std::to_string(examined);
}

inline constexpr std::string_view exportRunningText = "正在导出Excel，请等候。。。。";
inline constexpr std::string_view exportEndedText = "导出结束";
inline constexpr std::string_view exportStoppedText = "导出已停止";
inline constexpr std::string_view exportFailedText = "导出失败";

// The second status panel while an export reads the group files.
inline std::string exportProgressText(std::size_t read, std::size_t listed) {
    return "正在导出:" + std::to_string(read) + "/" + std::to_string(listed);
}

// The second status panel while an export writes the workbook.
inline std::string exportWritingText(std::size_t written, std::size_t listed) {
    return "正在写入Excel:" + std::to_string(written) + "/" + std::to_string(listed);
}

// The status panel when the record index could not be written; `reason` names the file.
inline std::string indexNotSavedText(const std::string& reason) {
    return "无法保存记录索引: " + reason;
}

// The status panel that names the files a query could not read.
std::string unreadableFilesText(const std::string& firstName, std::size_t count);

// Deleting: the reason asked for, and the refusal of an empty one.
inline constexpr std::string_view deleteCaption = "删除数据记录";
inline constexpr std::string_view deleteReasonPrompt = "删除的原因 (必须填写, 记录移入已删除记录文件夹):";
inline std::string deleteListedReasonPrompt(std::size_t groups) {
    return "删除查询到的 " + std::to_string(groups)
           + " 组数据记录的原因 (必须填写, 记录移入已删除记录文件夹):";
}
inline constexpr std::string_view deleteReasonMissingText = "没有填写删除的原因, 记录未删除。";
// The groups a delete could not move, one line each.
std::string notDeletedText(const std::vector<std::string>& errors);

// Restoring deleted groups.
inline constexpr std::string_view restoreCaption = "恢复已删除记录";
inline constexpr std::string_view restoreButtonCaption = "恢  复";
inline constexpr std::string_view restoreNoteText = "选择一条已删除的记录, 按“恢  复”移回记录文件夹。";
inline constexpr std::string_view restoreAdminOnlyText = "只有管理员(Admin)才能恢复已删除的记录。";
inline constexpr std::string_view restoreNoSelectionText = "请选择要恢复的记录";
inline std::string restoredText(const std::string& fileName) {
    return "记录 " + fileName + " 已恢复。";
}

// Printing a group whose file was changed outside the program.
inline constexpr std::string_view changedFileCaption = "记录已被改动";
inline std::string printChangedFileText(const std::string& findings) {
    return findings + "\n仍然打印?";
}

} // namespace vamo::records
