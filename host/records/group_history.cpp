/*
 * Turns station history entries into the Chinese wording of the 查看 window and gathers the history
 * of one group. Entry kinds and detail keys are looked up in fixed tables, and anything not in a
 * table falls back to its raw text. Details are parsed into members, and hash-like keys and empty
 * values are dropped. readGroupHistory opens the station history and reads the group file's method
 * and group number so it can also pick up kept-specimen entries that name no file. It checks the
 * file against the history and returns every line ordered by sequence number.
 */
#include "host/records/group_history.h"

#include "history/detail_json.h"
#include "host/records/browser_columns.h"
#include "host/records/record_browser.h"
#include "record_files/group_tables.h"
#include "storage/database.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vamo::records {
namespace {

namespace kind = history::kind;

// The final pair is empty, and kindWords skips it, so only the 21 named kinds are translated.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kindNames{{
    {kind::historyStarted, "历史记录开始"},
    {kind::logOn, "登录"},
    {kind::logOff, "注销"},
    {kind::logOnRefused, "登录被拒绝"},
    {kind::methodChosen, "选择试验方法"},
    {kind::groupCreated, "新建组记录"},
    {kind::specimenStored, "试件存入"},
    {kind::specimenKept, "试件另存为未归档试件"},
    {kind::keptSpecimenStored, "未归档试件存入"},
    {kind::keptSpecimenDiscarded, "未归档试件放弃"},
    {kind::groupEvaluated, "组评定"},
    {kind::groupEvaluatedAgain, "组重新评定"},
    {kind::testedCountSet, "已试验块数更改"},
    {kind::groupDeleted, "删除组记录"},
    {kind::groupRestored, "恢复组记录"},
    {kind::groupAdopted, "收录已有的组记录"},
    {kind::headingsEdited, "修改报表表头"},
    {kind::userAdded, "新增用户"},
    {kind::userRemoved, "删除用户"},
    {kind::userChanged, "修改用户"},
    {kind::settingChanged, "修改设置"},
    {"", ""},
}};

// Each detail key with its display name. nameOf shows a key that is not listed under its own name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 29> keyNames{{
    {"reason", "原因"},
    {"folder", "移至"},
    {"file", "文件"},
    {"from", "来自"},
    {"method", "试验方法"},
    {"group", "组号"},
    {"planned", "试件块数"},
    {"specimen", "试件"},
    {"peak", "峰值"},
    {"strength", "强度"},
    {"points", "曲线点数"},
    {"tested", "已试验块数"},
    {"found_changed", "写入前发现程序外的改动"},
    {"key", "设置"},
    {"old", "原值"},
    {"new", "新值"},
    {"name", "用户名"},
    {"role", "权限"},
    {"change", "更改"},
    {"tried", "尝试的用户名"},
    {"specimens", "试件数"},
    {"program", "程序"},
    {"library", "插件"},
    {"outcome", "结果"},
    {"table", "表头"},
    {"before", "修改前"},
    {"after", "修改后"},
    {"valid_force", "有效力值"},
    {"valid_strength", "有效强度"},
}};

std::string_view nameOf(std::string_view key) {
    for (const auto& [known, words] : keyNames) {
        if (known == key) {
            return words;
        }
    }
    return key;
}

// Hashes and digests are for the checks, not for reading.
bool isHashKey(std::string_view key) {
    // Matching is by substring, so any key that contains hash or digest is hidden, as well as
    // content_before.
    return key.find("hash") != std::string_view::npos || key.find("digest") != std::string_view::npos
           || key == "content_before";
}

std::string specimenList(const std::vector<int>& specimens) {
    std::string text;
    for (const int specimen : specimens) {
        // For {2, 5} this gives 第2块试件、第5块试件. Only the first item has no separator before it.
        text += (text.empty() ? "第" : "、第") + std::to_string(specimen) + "块试件";
    }
    return text;
}

// Kept specimens name no group file: an entry belongs to the group its method and group number name.
bool keptFor(const history::Entry& entry, const std::string& method, const std::string& groupNumber) {
    // Only entries with no subject count, and only when the group's method is known. An empty
    // group number still matches entries whose group member is missing or empty, because
    // value_or("") turns them into "".
    if (!entry.subject.empty() || method.empty()
        || (entry.kind != kind::specimenKept && entry.kind != kind::keptSpecimenStored
            && entry.kind != kind::keptSpecimenDiscarded)) {
        return false;
    }
    return history::detailValue(entry.detail, "method").value_or("") == method
           && history::detailValue(entry.detail, "group").value_or("") == groupNumber;
}

} // namespace

std::string kindWords(std::string_view kind) {
    for (const auto& [known, words] : kindNames) {
        if (!known.empty() && known == kind) {
            return std::string(words);
        }
    }
    return std::string(kind);
}

std::string detailWords(std::string_view detail) {
    // A detail that does not parse is shown unchanged rather than dropped.
    const auto members = history::parseDetail(detail);
    if (!members) {
        return std::string(detail);
    }
    std::string text;
    for (const auto& [key, value] : *members) {
        if (isHashKey(key) || value.empty()) {
            continue;
        }
        // Members are joined with "; " in the order parseDetail returns them.
        text += (text.empty() ? "" : "; ") + std::string(nameOf(key)) + ": " + value;
    }
    return text;
}

HistoryLine historyLine(const history::Entry& entry) {
    return {entry.time, entry.user, kindWords(entry.kind), detailWords(entry.detail)};
}

std::string checkWarning(const history::GroupCheck& check) {
    using Status = history::GroupCheck::Status;
    switch (check.status) {
    case Status::Intact:
        return {};
    case Status::ChangedOutside: {
        // When changed specimens are listed, a note about other changed values may follow them.
        // When none are listed, the change is reported as being in test_set. check.last adds the
        // sequence number of the entry that no longer matches.
        std::string text = "记录文件在程序之外被改动";
        if (!check.changedSpecimens.empty()) {
            text += ": " + specimenList(check.changedSpecimens);
            if (check.otherValuesChanged) {
                text += " 和组的数值";
            }
        } else {
            text += ": 组的数值 (test_set)";
        }
        if (check.last) {
            text += " (与历史记录第 " + std::to_string(check.last->seq) + " 条不符)";
        }
        return text;
    }
    case Status::Pending:
        return "最后一次修改尚未记入历史记录 (程序下次启动时补记)";
    case Status::Unknown:
        return "历史记录中没有这个记录文件, 无法确认它未被改动";
    case Status::Unreadable:
        return "记录文件无法读取: " + check.error;
    }
    // Reached only for a status value outside the enumerators.
    return {};
}

std::string labFindingText(std::string_view kind, std::string_view foundAt, std::string_view detail) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> words{{
        {"gap", "历史记录缺少条目"},
        {"entry-changed", "历史记录的条目被改动"},
        {"broken-link", "历史记录的链条断开"},
        {"group-changed", "记录文件在程序之外被改动"},
        {"group-deleted-outside", "记录文件在程序之外被删除"},
        {"group-unknown", "历史记录中没有这个记录文件"},
    }};
    // An unknown finding kind stays as its raw text.
    std::string what(kind);
    for (const auto& [known, text] : words) {
        if (known == kind) {
            what = text;
        }
    }
    return "实验室数据库的核对 (" + std::string(foundAt) + "): " + what + " - " + std::string(detail);
}

GroupHistory readGroupHistory(const std::filesystem::path& stationFolder, const std::string& fileName) {
    GroupHistory result;
    const auto history = history::StationHistory::openExisting(stationFolder);
    // A station without a history gets only a warning and no lines.
    if (!history) {
        result.warning = "本站没有历史记录";
        return result;
    }
    std::string method;
    std::string groupNumber;
    // Method and group number come from the file's test_set. If reading throws, they stay empty,
    // and keptFor then matches no kept-specimen entry.
    if (const auto file = groupFileIn(stationFolder / "output", fileName)) {
        try {
            auto database = storage::Database::open(file->string());
            const auto values = record_files::readTestSetValues(database);
            method = values.value(methodNameKey);
            groupNumber = values.value(groupNumberKey);
        } catch (const std::exception&) {
            // the check below says the file cannot be read
        }
        // Only a file that is found in the output folder is checked. Otherwise the warning stays
        // empty.
        result.warning = checkWarning(history::checkGroupFile(*history, *file));
    }
    std::vector<history::Entry> entries = history->entriesFor(fileName);
    // Entries with an empty subject are the ones tied to no file. Of these, only kept-specimen
    // entries for this group's method and number are added.
    for (history::Entry& entry : history->entriesFor("")) {
        if (keptFor(entry, method, groupNumber)) {
            entries.push_back(std::move(entry));
        }
    }
    // The two lists are merged by sequence number, so the lines come out oldest first.
    std::sort(entries.begin(), entries.end(),
              [](const history::Entry& a, const history::Entry& b) { return a.seq < b.seq; });
    for (const history::Entry& entry : entries) {
        result.lines.push_back(historyLine(entry));
    }
    return result;
}

} // namespace vamo::records
