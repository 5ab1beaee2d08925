/*
 * Builds the two status texts that list files: unreadable ones and ones not deleted.
 */
#include "host/records/browser_texts.h"

namespace vamo::records {

// With count 3 the text gets " 等3个文件" appended; counts 0 and 1 name only the first file.
std::string unreadableFilesText(const std::string& firstName, std::size_t count) {
    std::string text = "无法读取记录文件 " + firstName;
    if (count > 1) {
        text += " 等" + std::to_string(count) + "个文件";
    }
    return text;
}

// Each error goes on its own line; an empty list yields only the heading.
std::string notDeletedText(const std::vector<std::string>& errors) {
    std::string text = "以下记录未删除:";
    for (const auto& error : errors) {
        text += "\n" + error;
    }
    return text;
}

} // namespace vamo::records
