#pragma once

#include "history/group_hash.h"
#include "history/pending_entries.h"
#include "history/station_history.h"
#include "storage/transaction.h"
#include "tests/support/command_output.h"
#include "tests/support/group_file_fixture.h"
#include "tests/support/temp_station.h"

#include <filesystem>
#include <string>

namespace vamo::testing {

// A station folder with group files and a history that recorded them as the program does: each group
// created, then each specimen stored (with its specimen hash and curve), as entries of the history.
class HistoryStation {
public:
    std::filesystem::path folder() const { return station_.folder(); }
    std::filesystem::path output() const { return station_.folder() / "output"; }
    std::filesystem::path file(const std::string& name) const { return output() / name; }

    // Writes the group file `name` with `specimens` and records it: group-created, then one
    // specimen-stored entry per specimen with the content hash after it.
    void recordGroup(const std::string& name, int specimens) {
        auto history = history::StationHistory::open(folder());
        const auto path = file(name);
        std::filesystem::remove(path);
        writeGroupFile(path, groupKeys("普通混凝土抗压", name), {});
        history.append({"张工", "站", std::string(history::kind::groupCreated), name, "{}",
                        history::groupContentHash(path)});
        const auto all = specimensWithPeaks(specimens);
        for (int k = 1; k <= specimens; ++k) {
            std::filesystem::remove(path);
            writeGroupFile(path, groupKeys("普通混凝土抗压", name),
                           std::vector<StoredSpecimen>(all.begin(), all.begin() + k));
            auto database = storage::Database::open(path.string());
            const auto digest = history::digestGroup(database);
            const auto& specimen = *digest.specimen(k);
            history.append({"张工", "站", std::string(history::kind::specimenStored), name,
                            "{\"specimen\":" + std::to_string(k) + ",\"points\":"
                                + std::to_string(specimen.curve->points) + ",\"curve_digest\":\""
                                + specimen.curve->digest + "\",\"specimen_hash\":\"" + specimen.hash + "\"}",
                            digest.contentHash});
        }
    }

    // A change of group `name` (open as `group`) as the program makes it: `sql`, and its entry (kind
    // specimen-stored, `detail`, the content hash after it) pending in the group file, in one transaction;
    // then, when `append`, the entry appended to the history. Returns the pending entries.
    static history::PendingEntries changeGroup(history::StationHistory& history, storage::Database& group,
                                               const std::string& name, const std::string& sql,
                                               const std::string& detail, bool append) {
        storage::Transaction transaction(group);
        const auto last = history.lastFor(name);
        group.execute(sql);
        history::PendingEntries pending{
            last ? last->entryHash : "",
            {{"张工", "站", std::string(history::kind::specimenStored), name, detail,
              history::digestGroup(group).contentHash, "2026-12-13 08:00:00"}}};
        history::writePendingEntries(group, pending);
        transaction.commit();
        if (append) {
            history.appendPending(pending);
        }
        return pending;
    }

    // Runs SQL on a file with the sqlite3 program, as anyone with the file could, and puts its
    // modification time back.
    void editOutside(const std::string& name, const std::string& sql) const {
        const auto path = file(name);
        const auto time = std::filesystem::last_write_time(path);
        checkedOutput("sqlite3 '" + path.string() + "' \"" + sql + "\"");
        std::filesystem::last_write_time(path, time);
    }

    // SQL on the history file itself.
    void editHistory(const std::string& sql) const {
        checkedOutput("sqlite3 '" + history::historyFile(folder()).string() + "' \"" + sql + "\"");
    }

private:
    TempStation station_;
};

} // namespace vamo::testing
