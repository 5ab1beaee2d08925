#pragma once

#include "history/station_check.h"
#include "history/station_history.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::records {

// One event of a group as 查看 shows it.
struct HistoryLine {
    std::string time;
    std::string user;
    std::string what; // the kind of event in words
    std::string details; // its detail in words
    bool operator==(const HistoryLine&) const = default;
};

// A group's history for 查看: its events, oldest first, and what the check of its file found.
struct GroupHistory {
    std::vector<HistoryLine> lines;
    // Said plainly when the file is not what the history recorded (changed outside the program, which
    // specimens; unknown to the history; unreadable); "" when it matches.
    std::string warning;
    // Why no history can be shown ("" when it can).
    std::string unavailable;
};

// The words of a history entry's kind ("试件存入", ...); an unknown kind as it is.
std::string kindWords(std::string_view kind);
// The words of an entry's detail: its members as "名称: 值", hashes left out.
std::string detailWords(std::string_view detail);
// The line of one entry.
HistoryLine historyLine(const history::Entry& entry);

// The warning of a group file's check ("" when intact).
std::string checkWarning(const history::GroupCheck& check);

// The history of group file `fileName` of the station's output folder: every entry that names it, and the
// kept specimens meant for its group (method and group number as its test_set names them), with the
// check of the file. Throws when the history cannot be read; a station without one gives no lines.
GroupHistory readGroupHistory(const std::filesystem::path& stationFolder, const std::string& fileName);

// The history a group of the lab database shows when the lab database holds none.
inline constexpr std::string_view labHistoryUnavailableText = "历史记录在实验室数据库中不可用";

// A finding of the lab database's check of a station (labsync) about a group, in words: what kind of
// finding, when, and the mirror's own sentence.
std::string labFindingText(std::string_view kind, std::string_view foundAt, std::string_view detail);

} // namespace vamo::records
