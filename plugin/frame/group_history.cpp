/*
 * Keeps the station history in step with changes a plug-in makes to one group file, plus a few
 * whole-file operations. A change runs readBefore, then digestAfter, record and commit, all inside
 * the group file's transaction. Entries collect in pending_, are written into the group file by
 * record, and are appended to the station history after the commit. Free functions record a
 * group's creation, and move a deleted group file into a dated folder, recording it there. Two
 * more check a file against its recorded history and word the operator's message.
 */
#include "plugin/frame/group_history.h"

#include "platform/local_time.h"
#include "platform/log.h"

#include <chrono>
#include <system_error>

namespace vamo::plugin {
namespace {

// The test_set row naming the tester, used when the host handed over no user.
constexpr std::string_view kTesterKey = "试验人";

} // namespace

// Subject and station text are computed once from the paths. The group file and the history are
// held by reference, so both must outlive this object.
GroupHistory::GroupHistory(storage::Database& groupFile, history::StationHistory& history,
                           const std::filesystem::path& stationFolder, std::string user)
    : groupFile_(groupFile),
      history_(history),
      subject_(history::groupSubject(groupFile.path())),
      user_(std::move(user)),
      station_(history::stationText(stationFolder)) {
}

void GroupHistory::readBefore() {
    auto entries = history_.entriesFor(subject_);
    life_ = history::presentLife(entries);
    recorded_ = history::recordedSpecimens(life_);
    before_ = history::digestGroup(groupFile_, recorded_.curves, false);
    const history::GroupDigest& before = before_;
    history::GroupCheck check = history::checkGroupDigest(subject_, before, entries);
    // Starts with no entries, placed after the hash of the group's last history entry, or an empty
    // hash when the history has none.
    pending_ = {entries.empty() ? std::string() : entries.back().entryHash, {}};
    if (check.status == history::GroupCheck::Status::Pending) {
        // The entries of the group's last change are not in the history yet (the program ended, or the
        // history could not be written then): appended first, or else kept ahead of this change's.
        try {
            history_.appendPending(check.pending);
            // Entries are read again, so life_, recorded_ and the chain hash include the entries
            // just appended.
            entries = history_.entriesFor(subject_);
            life_ = history::presentLife(entries);
            recorded_ = history::recordedSpecimens(life_);
            pending_.afterHash = entries.back().entryHash;
        } catch (const std::exception& error) {
            platform::logWarning(platform::LogArea::Plugin, "the pending entries of " + subject_
                                                                + " cannot be appended yet: " + error.what());
            // The earlier entries stay at the front of pending_, so record writes them again ahead
            // of this change's entries, and commit appends them together. They are also added to
            // life_, with a 0 first field and two empty trailing fields, so presentLife and
            // evaluatedBefore see them.
            pending_ = check.pending;
            for (const auto& waiting : pending_.entries) {
                life_.push_back({0,
                                 waiting.time,
                                 waiting.user,
                                 waiting.station,
                                 waiting.kind,
                                 waiting.subject,
                                 waiting.detail,
                                 waiting.contentHash,
                                 {},
                                 {}});
            }
        }
        // Once the pending entries are handled, the group counts as intact, which leaves
        // foundChanged_ empty.
        check.status = history::GroupCheck::Status::Intact;
    }
    contentBefore_ = before.contentHash;
    // A plug-in loaded again since the group's start (after 打印报告) knows no tester: the group's own.
    if (user_.empty()) {
        // Takes the first matching row. The user stays empty when the file has no such row.
        for (const auto& [name, value] : before.testSet) {
            if (name == kTesterKey) {
                user_ = value;
                break;
            }
        }
    }
    // What differs from the history's last record of the group, when something does: named in the entry.
    foundChanged_.clear();
    if (check.status == history::GroupCheck::Status::ChangedOutside) {
        // Set only for ChangedOutside; record then adds it to every entry of this change.
        foundChanged_ = history::changedParts(check);
    }
}

history::GroupDigest
GroupHistory::digestAfter(const std::optional<std::pair<int, history::KnownCurve>>& newCurve) {
    // Reuses before_ so that only the parts the change touched are read again.
    return history::digestChangedGroup(groupFile_, before_, newCurve);
}

void GroupHistory::record(std::string_view kind, history::DetailJson detail,
                          const std::string& contentAfter) {
    // These fields go after the caller's own detail fields.
    detail.text("content_before", contentBefore_);
    if (!foundChanged_.empty()) {
        detail.text("found_changed", foundChanged_);
    }
    // Each call adds one entry and rewrites every pending entry into the group file, including
    // entries from earlier calls of this change and any left from before.
    pending_.entries.push_back(
        {user_, station_, std::string(kind), subject_, detail.json(), contentAfter,
         platform::formatLocalTime(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S")});
    history::writePendingEntries(groupFile_, pending_);
}

void GroupHistory::commit(storage::Transaction& transaction) {
    // Committed first: if commit throws, nothing is appended and pending_ keeps its entries.
    transaction.commit();
    if (pending_.entries.empty()) {
        return;
    }
    try {
        history_.appendPending(pending_);
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Plugin,
                             "the entries of the change to " + subject_
                                 + " stay pending in the group file until the group's next change or the "
                                   "station's next start: "
                                 + error.what());
    }
    // Cleared even when appending failed, since the entries already sit in the committed group
    // file.
    pending_.entries.clear();
}

bool GroupHistory::evaluatedBefore() const {
    for (const auto& entry : life_) {
        // Pending entries added to life_ in readBefore count too.
        if (entry.kind == history::kind::groupEvaluated || entry.kind == history::kind::groupEvaluatedAgain) {
            return true;
        }
    }
    return false;
}

history::Entry recordGroupCreated(const std::filesystem::path& stationFolder,
                                  const std::filesystem::path& groupFile, const std::string& user,
                                  history::DetailJson detail) {
    // The history is opened for this one entry, with the hash of the file as it stands at
    // `groupFile`.
    auto history = history::StationHistory::open(stationFolder);
    return history.append({user, history::stationText(stationFolder),
                           std::string(history::kind::groupCreated), history::groupSubject(groupFile),
                           detail.json(), history::groupContentHash(groupFile)});
}

std::optional<std::string> deleteGroupFile(const std::filesystem::path& stationFolder,
                                           const std::filesystem::path& groupFile, const std::string& user,
                                           const std::string& reason, const std::string& date) {
    const std::string subject = history::groupSubject(groupFile);
    std::string contentHash;
    try {
        // When the file cannot be read, the hash stays empty and the deletion still goes ahead.
        contentHash = history::groupContentHash(groupFile);
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Plugin, "the group file " + groupFile.string()
                                                            + " to delete cannot be read: " + error.what());
    }
    // A group of the same name deleted the same day before goes into a folder of its own.
    std::string folder = history::deletedFolderFor(date);
    std::error_code error;
    // Tries date, then date-2, date-3 and so on, until the folder holds no file of this subject.
    // For example, a second deletion of the same group on the same day lands in the folder for
    // date + "-2".
    for (int copy = 2; std::filesystem::exists(stationFolder / "output" / folder / subject, error); ++copy) {
        folder = history::deletedFolderFor(date + "-" + std::to_string(copy));
    }
    const auto target = stationFolder / "output" / folder / subject;
    // A failure here is not reported on its own; the rename that follows sets `error` and reports
    // it.
    std::filesystem::create_directories(target.parent_path(), error);
    std::filesystem::rename(groupFile, target, error);
    if (error) {
        platform::logWarning(platform::LogArea::Plugin, "the group file " + groupFile.string()
                                                            + " cannot be moved to " + target.string() + ": "
                                                            + error.message());
        return "组记录文件 " + groupFile.string() + " 无法移入 " + target.parent_path().string()
               + ", 未删除: " + error.message();
    }
    try {
        auto history = history::StationHistory::open(stationFolder);
        history.append(
            {user, history::stationText(stationFolder), std::string(history::kind::groupDeleted), subject,
             history::DetailJson().text("reason", reason).text(history::kDeletedFolderKey, folder).json(),
             contentHash});
    } catch (const std::exception& failure) {
        platform::logWarning(platform::LogArea::Plugin,
                             "the deletion of " + subject
                                 + " cannot be recorded, the file stays: " + failure.what());
        std::error_code ignored;
        // The file goes back to its original path, so a deletion without a history entry does not
        // stand.
        std::filesystem::rename(target, groupFile, ignored);
        return "组记录文件 " + groupFile.string() + " 的删除无法记入试验历史记录, 未删除: " + failure.what();
    }
    return std::nullopt;
}

std::optional<history::GroupCheck> groupChangedOutside(const std::filesystem::path& stationFolder,
                                                       const std::filesystem::path& groupFile) {
    // A station without a history, or a group the history has no entries for, is never reported as
    // changed.
    const auto history = history::StationHistory::openExisting(stationFolder);
    if (!history) {
        return std::nullopt;
    }
    const std::string subject = history::groupSubject(groupFile);
    const auto entries = history->entriesFor(subject);
    if (entries.empty()) {
        return std::nullopt;
    }
    const auto recorded = history::recordedSpecimens(history::presentLife(entries));
    auto database = storage::Database::open(groupFile.string());
    // Stored curves are taken from the recorded specimens rather than read point by point.
    history::GroupCheck check =
        history::checkGroupDigest(subject, history::digestGroup(database, recorded.curves), entries);
    if (check.status != history::GroupCheck::Status::ChangedOutside) {
        return std::nullopt;
    }
    return check;
}

// For example, specimens 1 and 3 changed, together with other values, give "(第1块试件、第3块试件及组参数)".
// When nothing is listed, the parentheses are left out.
std::string changedOutsideMessage(const history::GroupCheck& check) {
    std::string what;
    for (const int specimen : check.changedSpecimens) {
        what += (what.empty() ? "第" : "、第") + std::to_string(specimen) + "块试件";
    }
    if (check.otherValuesChanged) {
        what += std::string(what.empty() ? "" : "及") + "组参数";
    }
    return "组记录文件 " + check.subject + " 已在本程序之外被修改" + (what.empty() ? "" : "(" + what + ")")
           + ", 与试验历史记录不符。试验将继续, 修改会在检验(vamodesk --verify)中列出。";
}

} // namespace vamo::plugin
