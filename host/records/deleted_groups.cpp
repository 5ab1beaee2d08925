/*
 * Moves group files between the output folder and a per-day subfolder of the deleted folder, and
 * rebuilds the list of deleted groups from the station history rather than from the folder. Each
 * move is announced by a history entry before the file moves; if the move then fails, the opposite
 * entry is recorded, so the last entry for a file name says where the file should be.
 * completeAnnouncedMoves uses that rule to finish moves whose entry was written but whose file
 * never moved. Restoring requires the admin role and a file whose content hash still equals the
 * one recorded at deletion.
 */
#include "host/records/deleted_groups.h"

#include "history/station_check.h"
#include "history/station_history.h"
#include "host/records/browser_columns.h"
#include "host/records/record_browser.h"
#include "host/users/user_store.h"
#include "platform/local_time.h"
#include "platform/log.h"
#include "platform/platform_error.h"
#include "record_files/group_tables.h"
#include "storage/database.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

namespace vamo::records {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view deletedKind = history::kind::groupDeleted;
constexpr std::string_view restoredKind = history::kind::groupRestored;

// Built from UTF-8 bytes through u8string, so non-ASCII names stored in entries are not
// reinterpreted in the platform's narrow encoding.
fs::path utf8Path(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Generic form uses '/' on every platform, so stored places compare equal as map keys and split
// the same way in deletedPlace.
std::string utf8Text(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// Empty text and text of only spaces, tabs and line breaks both count as blank.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The rollback journal sits beside its database with "-journal" appended, e.g. a.db gives
// a.db-journal.
fs::path journalOf(const fs::path& file) {
    fs::path journal = file;
    journal += "-journal";
    return journal;
}

// The error_code overload makes an unreadable status count as "not a file" instead of throwing.
bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// symlink_status makes a dangling link count as taken; a status error reports a non-existing type,
// so it counts as free.
bool taken(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// A place in the deleted folder as an entry names it: "deleted/<day>/<file>", nothing else (an entry
// is data, and a path that leads elsewhere is not followed).
std::optional<fs::path> deletedPlace(const fs::path& outputFolder, std::string_view storedAs) {
    const fs::path relative = utf8Path(storedAs);
    std::vector<fs::path> parts(relative.begin(), relative.end());
    // Exactly three parts, the first being the deleted folder's name: "deleted/day/a.db" passes,
    // "deleted/a.db" and absolute paths do not.
    if (relative.is_absolute() || parts.size() != 3 || parts[0] != deletedFolderName) {
        return std::nullopt;
    }
    // Rejects "." and "..", so "deleted/../a.db" cannot leave the folder, and the empty part a
    // trailing slash produces.
    for (const auto& part : parts) {
        if (part.empty() || part == "." || part == "..") {
            return std::nullopt;
        }
    }
    return outputFolder / relative;
}

// The content hash of a group file; "" when it cannot be read as one.
std::string contentHashOf(const fs::path& file) {
    // An empty hash here still lets the deletion go on; it is stored and later compared as it is.
    try {
        return history::groupContentHash(file);
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Records,
                             "the content of " + file.string() + " cannot be read: " + error.what());
        return {};
    }
}

// A name in `folder` that nothing there has: the file's own, else with " (2)", " (3)", ... before its
// ending.
fs::path unusedPlace(const fs::path& folder, const fs::path& name) {
    fs::path place = folder / name;
    // Also avoids a name whose journal is left over, so a moved file never meets a foreign
    // journal: with a.db taken the next tries are "a (2).db", "a (3).db".
    for (int copy = 2; taken(place) || taken(journalOf(place)); ++copy) {
        fs::path numbered = name.stem();
        numbered += " (" + std::to_string(copy) + ")";
        numbered += name.extension();
        place = folder / numbered;
    }
    return place;
}

// Moves a group file and the rollback journal beside it (the journal first: a file never arrives
// without it). Throws platform::FileError; the journal is moved back when the file cannot follow.
void moveGroupFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // The day folder may not exist yet; create_directories succeeds when it already does.
    fs::create_directories(to.parent_path(), error);
    if (error) {
        throw platform::FileError("无法建立文件夹 " + to.parent_path().string() + ": " + error.message());
    }
    const bool withJournal = isFile(journalOf(from));
    if (withJournal) {
        fs::rename(journalOf(from), journalOf(to), error);
        if (error) {
            throw platform::FileError("无法移动 " + journalOf(from).string() + ": " + error.message());
        }
    }
    // If the file cannot follow, the journal is moved back so both stay together; an error on that
    // way back is ignored and the first error is thrown.
    fs::rename(from, to, error);
    if (error) {
        if (withJournal) {
            std::error_code back;
            fs::rename(journalOf(to), journalOf(from), back);
        }
        throw platform::FileError("无法移动记录文件 " + from.string() + " 到 " + to.string() + ": "
                                  + error.message());
    }
}

struct GroupNames {
    std::string method;
    std::string groupNumber;
};

// Any failure to open or read yields empty names, so a damaged file can still be deleted.
GroupNames namesIn(const fs::path& file) {
    try {
        auto database = storage::Database::open(file.string());
        const auto values = record_files::readTestSetValues(database);
        return {values.value(methodNameKey), values.value(groupNumberKey)};
    } catch (const std::exception&) {
        return {};
    }
}

// Detail members with other keys are ignored; a detail that does not parse leaves reason, place,
// method and group empty.
DeletedGroup deletedGroupOf(const history::Entry& entry) {
    DeletedGroup group;
    group.entry = entry.seq;
    group.deletedAt = entry.time;
    group.fileName = entry.subject;
    group.user = entry.user;
    group.contentHash = entry.contentHash;
    if (const auto members = history::parseDetail(entry.detail)) {
        for (const auto& [key, value] : *members) {
            if (key == "reason") {
                group.reason = value;
            } else if (key == history::kDeletedFileKey) {
                group.storedAs = value;
            } else if (key == "method") {
                group.method = value;
            } else if (key == "group") {
                group.groupNumber = value;
            }
        }
    }
    if (group.storedAs.empty()) {
        // A deletion by a plug-in names the folder only: the file keeps its name there.
        const std::string folder =
            history::detailValue(entry.detail, history::kDeletedFolderKey).value_or("");
        if (!folder.empty()) {
            group.storedAs = folder + "/" + entry.subject;
        }
    }
    return group;
}

} // namespace

// Delegates to the user store's admin-role test; restore checks this first.
bool mayRestoreDeletedGroups(std::string_view role) {
    return users::isAdminRole(role);
}

GroupDeletion::GroupDeletion(const events::StationEvents& events)
    : events_(events),
      outputFolder_(events.stationFolder() / "output") {
}

DeletedGroup GroupDeletion::remove(const std::string& fileName, std::string_view reason,
                                   std::chrono::system_clock::time_point now) {
    // Checked before anything is read or moved, so a refused delete leaves no trace in the
    // history.
    if (blank(reason)) {
        throw GroupMoveRefused("必须填写删除的原因, 记录未删除");
    }
    // An empty result from groupFileIn, for a name it does not accept, and a missing file are
    // refused alike.
    const auto source = groupFileIn(outputFolder_, fileName);
    if (!source || !isFile(*source)) {
        throw GroupMoveRefused("记录文件 " + fileName + " 不存在");
    }
    // The day is the local date, so deletions are grouped by the station's calendar day.
    const std::string day = platform::formatLocalTime(now, "%Y-%m-%d");
    const fs::path folder = outputFolder_ / std::string(deletedFolderName) / day;
    // A second deletion of the same name on the same day gets a numbered place instead of
    // overwriting the first.
    const fs::path target = unusedPlace(folder, source->filename());

    DeletedGroup group;
    group.fileName = fileName;
    group.reason = std::string(reason);
    // Stored relative to the output folder, e.g. "deleted/<day>/a (2).db", the form deletedPlace
    // accepts.
    group.storedAs = utf8Text(target.lexically_relative(outputFolder_));
    // The hash taken before the move is what restore and completeAnnouncedMoves later require the
    // file to still have.
    group.contentHash = contentHashOf(*source);
    const GroupNames names = namesIn(*source);
    group.method = names.method;
    group.groupNumber = names.groupNumber;
    group.user = events_.user();

    // The entry is written before the file moves: if the program stops in between, the history
    // already names the target and completeAnnouncedMoves finishes the move.
    const history::Entry entry =
        events_.append(deletedKind,
                       history::DetailJson()
                           .text("reason", group.reason)
                           .text(history::kDeletedFolderKey,
                                 utf8Text(target.parent_path().lexically_relative(outputFolder_)))
                           .text(history::kDeletedFileKey, group.storedAs)
                           .text("method", group.method)
                           .text("group", group.groupNumber),
                       fileName, group.contentHash);
    group.entry = entry.seq;
    group.deletedAt = entry.time;
    // An optional callable runs exactly between the entry and the move.
    if (betweenEntryAndMove_) {
        betweenEntryAndMove_();
    }
    try {
        moveGroupFile(*source, target);
    } catch (const std::exception& error) {
        // The file stayed: the history says so by the opposite entry (or, when that cannot be written,
        // the next completeAnnouncedMoves moves it after all).
        events_.record(restoredKind,
                       history::DetailJson().text("from", group.storedAs).text("reason", error.what()),
                       fileName, group.contentHash);
        throw;
    }
    platform::logInfo(platform::LogArea::Records, "group file " + fileName + " deleted by " + group.user
                                                      + " into " + group.storedAs + ": " + group.reason);
    return group;
}

std::vector<DeletedGroup> GroupDeletion::deletedGroups() const {
    // Reading makes no history: a station without one has deleted nothing through it.
    const auto history = history::StationHistory::openExisting(events_.stationFolder());
    if (!history) {
        return {};
    }
    // Keyed by place, so replaying entries in order lets a restore's "from" value remove exactly
    // the deletion it undid.
    std::map<std::string, DeletedGroup> deleted; // by where it went
    for (const history::Entry& entry : history->entriesFrom(1)) {
        if (entry.kind == deletedKind) {
            DeletedGroup group = deletedGroupOf(entry);
            // An entry that names no place cannot be found or restored and is left out.
            if (!group.storedAs.empty()) {
                deleted[group.storedAs] = std::move(group);
            }
        } else if (entry.kind == restoredKind) {
            deleted.erase(history::detailValue(entry.detail, "from").value_or(""));
        }
    }
    std::vector<DeletedGroup> groups;
    for (auto& [storedAs, group] : deleted) {
        // Only groups whose file is still at an accepted place are listed; one moved away by other
        // means disappears.
        const auto place = deletedPlace(outputFolder_, storedAs);
        if (place && isFile(*place)) {
            // Older entries without names get them read from the deleted file itself.
            if (group.method.empty() && group.groupNumber.empty()) {
                const GroupNames names = namesIn(*place);
                group.method = names.method;
                group.groupNumber = names.groupNumber;
            }
            groups.push_back(std::move(group));
        }
    }
    // Highest entry number first, so the latest deletion heads the list.
    std::sort(groups.begin(), groups.end(),
              [](const DeletedGroup& a, const DeletedGroup& b) { return a.entry > b.entry; });
    return groups;
}

void GroupDeletion::restore(const DeletedGroup& group, std::string_view role) {
    if (!mayRestoreDeletedGroups(role)) {
        throw GroupMoveRefused("只有管理员(Admin)才能恢复已删除的记录");
    }
    const auto source = deletedPlace(outputFolder_, group.storedAs);
    if (!source || !isFile(*source)) {
        throw GroupMoveRefused("已删除的记录文件 " + group.storedAs + " 已不在删除文件夹中");
    }
    const auto target = groupFileIn(outputFolder_, group.fileName);
    if (!target) {
        throw GroupMoveRefused("记录文件名 " + group.fileName + " 无效");
    }
    // The journal counts too, so a leftover journal is never paired with the restored file.
    if (taken(*target) || taken(journalOf(*target))) {
        throw GroupMoveRefused("记录文件夹中已有同名文件 " + group.fileName + ", 不能恢复。请先处理该文件。");
    }
    const std::string hash = contentHashOf(*source);
    // A file changed after deletion is refused; with both hashes empty the check passes.
    if (hash != group.contentHash) {
        throw GroupMoveRefused("已删除的记录文件 " + group.storedAs + " 在删除后被改动, 不能恢复");
    }
    // Written before the move for the same reason as in remove.
    events_.append(restoredKind, history::DetailJson().text("from", group.storedAs), group.fileName, hash);
    if (betweenEntryAndMove_) {
        betweenEntryAndMove_();
    }
    try {
        moveGroupFile(*source, *target);
    } catch (const std::exception& error) {
        // Re-announcing the deletion with the failure as reason makes deletedGroups list the group
        // again.
        events_.record(deletedKind,
                       history::DetailJson()
                           .text("reason", error.what())
                           .text(history::kDeletedFolderKey, utf8Text(utf8Path(group.storedAs).parent_path()))
                           .text(history::kDeletedFileKey, group.storedAs)
                           .text("method", group.method)
                           .text("group", group.groupNumber),
                       group.fileName, hash);
        throw;
    }
    platform::logInfo(platform::LogArea::Records, "group file " + group.fileName + " restored from "
                                                      + group.storedAs + " by " + events_.user());
}

// Returns one "from -> to" line per move it completed, relative to the output folder.
std::vector<std::string> GroupDeletion::completeAnnouncedMoves() {
    const auto history = history::StationHistory::openExisting(events_.stationFolder());
    if (!history) {
        return {};
    }
    // Only the last entry per file name counts, since it states where that file should now be.
    std::map<std::string, history::Entry> last; // by subject
    for (history::Entry& entry : history->entriesFrom(1)) {
        if (!entry.subject.empty()) {
            last[entry.subject] = std::move(entry);
        }
    }
    std::vector<std::string> moved;
    for (const auto& [subject, entry] : last) {
        const auto groupFile = groupFileIn(outputFolder_, subject);
        std::optional<fs::path> from;
        std::optional<fs::path> to;
        if (entry.kind == deletedKind) {
            from = groupFile;
            to = deletedPlace(outputFolder_, deletedGroupOf(entry).storedAs);
        } else if (entry.kind == restoredKind) {
            from = deletedPlace(outputFolder_, history::detailValue(entry.detail, "from").value_or(""));
            to = groupFile;
        }
        // Skipped unless the source exists, the target is free and the hash matches the entry: an
        // entry whose move already happened has no source left and is passed over.
        if (!from || !to || !isFile(*from) || taken(*to) || contentHashOf(*from) != entry.contentHash) {
            continue;
        }
        // A failing move is logged and the loop continues with the next file name.
        try {
            moveGroupFile(*from, *to);
            moved.push_back(utf8Text(from->lexically_relative(outputFolder_)) + " -> "
                            + utf8Text(to->lexically_relative(outputFolder_)));
            platform::logWarning(platform::LogArea::Records,
                                 "the move entry " + std::to_string(entry.seq)
                                     + " announced is completed: " + moved.back());
        } catch (const std::exception& error) {
            platform::logWarning(platform::LogArea::Records, error.what());
        }
    }
    return moved;
}

} // namespace vamo::records
