#pragma once

#include "host/records/group_summary.h"
#include "platform/file_identity.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace vamo::records {

// A cache of group summaries beside the records, so that a repeated query need not open every file.
// An entry is used only while its file has exactly the identity it had when it was read (size, content
// and status change times to the nanosecond, device and inode); any change means reading the file again.
// A file changed so shortly before it was read that a later change could carry the same time stamps is
// read again too. The folder stays the truth: a missing or damaged index file is rebuilt silently, and
// deleting it loses nothing.
class RecordIndex {
public:
    // The index file of an output folder.
    static std::filesystem::path pathFor(const std::filesystem::path& outputFolder);

    // Loads the index at `file`; an index that is missing, damaged or of another layout is taken as empty.
    // A file changed less than `settleNs` before it was read is read again (platform::identitySettled).
    explicit RecordIndex(std::filesystem::path file, std::int64_t settleNs = platform::defaultSettleNs);

    // The stored summary of `name` when it was read from a file of exactly this identity, else null.
    const GroupSummary* find(const std::string& name, const platform::FileIdentity& identity) const;
    // Stores what was read from `name`; `readStartNs` is the file clock when reading began.
    void store(const std::string& name, const platform::FileIdentity& identity, GroupSummary summary,
               std::int64_t readStartNs);
    // Forgets every file not named in `present` (the folder's entries).
    void retainOnly(const std::vector<std::string>& present);

    // Writes the index when it changed. Throws platform::FileError naming the index file when it cannot be
    // written (a full disk, a folder the station cannot write to); the file stays as it was, and as the
    // folder is the truth, nothing is lost but the time of reading the files again.
    void saveIfChanged();

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        platform::FileIdentity identity;
        bool settled = false;
        GroupSummary summary;
    };

    void load();
    std::string serialise() const;

    std::filesystem::path file_;
    std::int64_t settleNs_;
    std::unordered_map<std::string, Entry> entries_;
    bool changed_ = false;
};

} // namespace vamo::records
