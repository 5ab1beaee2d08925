#pragma once

#include "host/events/station_events.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::records {

// The folder of deleted groups inside the output folder; each day's deletions go into a folder of
// their date below it (deleted/2024-05-01/).
inline constexpr std::string_view deletedFolderName = "deleted";

// A deleted group as its entry group-deleted tells it.
struct DeletedGroup {
    std::int64_t entry = 0; // the sequence number of its entry group-deleted
    std::string deletedAt; // the entry's time
    std::string fileName; // its name in the output folder
    std::string storedAs; // where it lies, relative to the output folder ("deleted/2024-05-01/X.mdb")
    std::string method; // 试件类型
    std::string groupNumber; // 试件编号
    std::string user; // who deleted it
    std::string reason;
    std::string contentHash; // of what was deleted ("" when the file could not be read)
};

// A deletion or restore refused with a message for the operator; nothing was moved or written.
class GroupMoveRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deleting and restoring the group files of a station. Nothing is deleted for good: a deleted group file
// moves into the deleted folder of the day (a name that is there already gets " (2)", " (3)", ... before
// its ending, nothing is overwritten), and an Admin can move it back. Every move is announced by its
// entry first (group-deleted: user, reason, the hash of what was deleted, where it went; group-restored:
// where it came from), so that a move interrupted by the end of the program is completed by
// completeAnnouncedMoves; a move that fails after its entry is undone in the history by the opposite
// entry. A rollback journal left beside a group file moves with it.
class GroupDeletion {
public:
    explicit GroupDeletion(const events::StationEvents& events);

    const std::filesystem::path& outputFolder() const { return outputFolder_; }

    // Deletes group file `fileName` of the output folder for `reason`, which must be given. Throws
    // GroupMoveRefused when there is no reason or no such group file, and the history's error when its
    // entry cannot be written; the file stays where it is then.
    DeletedGroup remove(const std::string& fileName, std::string_view reason,
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    // The deleted groups that lie in the deleted folder and were not restored, the latest deletion first.
    std::vector<DeletedGroup> deletedGroups() const;

    // Moves a deleted group back into the output folder, for a user of role Admin only. Throws
    // GroupMoveRefused for another role, when the output folder holds a file of its name, when the file
    // is no longer in the deleted folder or was changed there after its deletion; the history's error
    // when its entry cannot be written.
    void restore(const DeletedGroup& group, std::string_view role);

    // Completes the moves whose entry was written but whose file did not move (the program ended in
    // between): a file still at its old place with the content its entry names, whose new place is free.
    // Returns what it moved, as "<from> -> <to>" relative to the output folder.
    std::vector<std::string> completeAnnouncedMoves();

    // Runs between an entry and its move (the tests end the process there, as a power cut would).
    void setBetweenEntryAndMove(std::function<void()> step) { betweenEntryAndMove_ = std::move(step); }

private:
    const events::StationEvents& events_;
    std::filesystem::path outputFolder_;
    std::function<void()> betweenEntryAndMove_;
};

// Whether `role` may restore deleted groups.
bool mayRestoreDeletedGroups(std::string_view role);

} // namespace vamo::records
