/*
 * At program start, makes sure the station history exists, then walks the group files in output/
 * and compares each with the last entry carrying a content hash that the history holds for its
 * name. A file whose size, times and identity equal what the previous start stored for that same
 * last seq is skipped. Any other known file is checked with checkGroupFile, after its pending
 * entries are appended. Files the history never named are collected and adopted in one
 * transaction. The list of checked files is then rewritten from only the files found unchanged,
 * intact or adopted this time, so any other file is read again at the next start.
 */
#include "history/station_start.h"

#include "history/detail_json.h"
#include "history/station_check.h"
#include "history/station_history.h"
#include "platform/file_identity.h"
#include "platform/file_io.h"
#include "platform/log.h"

#include <map>
#include <set>
#include <sstream>

namespace vamo::history {
namespace {

// One line per group file the start found as its last entry recorded:
//   <seq> <size> <modified ns> <changed ns> <device> <inode> <name>
struct CheckedFile {
    // The seq of the subject's last entry when the file was last found intact; once a later entry
    // exists for the subject, the stored line no longer lets the file be skipped.
    std::int64_t seq = 0;
    platform::FileIdentity identity;
};

std::filesystem::path checkedFilesPath(const std::filesystem::path& stationFolder) {
    return stationFolder / "output" / ".vamodesk-history-checked";
}

// A missing or unreadable list gives an empty map, which only costs reading every group file
// again. Lines with too few numbers or no name are dropped. The name is the rest of the line after
// the whitespace, so names with spaces are kept whole, and a later line with the same name
// overwrites an earlier one.
std::map<std::string, CheckedFile> readCheckedFiles(const std::filesystem::path& path) {
    std::map<std::string, CheckedFile> checked;
    std::optional<std::string> text;
    try {
        text = platform::readFileIfExists(path);
    } catch (const std::exception&) {
        return checked; // every file is read again
    }
    if (!text) {
        return checked;
    }
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        CheckedFile file;
        auto& id = file.identity;
        std::string name;
        if (fields >> file.seq >> id.size >> id.modifiedNs >> id.changedNs >> id.device >> id.inode
            && std::getline(fields >> std::ws, name) && !name.empty()) {
            checked[name] = file;
        }
    }
    return checked;
}

void writeCheckedFiles(const std::filesystem::path& path, const std::map<std::string, CheckedFile>& checked) {
    std::string text;
    for (const auto& [name, file] : checked) {
        // A name with a line break would split its line when read back, so it is left out; that
        // file is just checked again next start.
        if (name.find('\n') != std::string::npos || name.find('\r') != std::string::npos) {
            continue;
        }
        const auto& id = file.identity;
        text += std::to_string(file.seq) + " " + std::to_string(id.size) + " " + std::to_string(id.modifiedNs)
                + " " + std::to_string(id.changedNs) + " " + std::to_string(id.device) + " "
                + std::to_string(id.inode) + " " + name + "\n";
    }
    // A failed write is only logged, so the start still succeeds, and the next start rereads the
    // files.
    try {
        platform::writeFileAtomically(path, text);
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Records,
                             std::string("the station history's list of checked files cannot be written: ")
                                 + error.what());
    }
}

} // namespace

StartReport startStationHistory(const std::filesystem::path& stationFolder, const std::string& version) {
    StartReport report;
    const std::string station = stationText(stationFolder);
    auto history = StationHistory::open(stationFolder);
    // lastSeq 0 means an empty history: the first entry is history-started with the program
    // version, no user, no subject and no content hash.
    if (history.lastSeq() == 0) {
        history.append({"", station, std::string(kind::historyStarted), "",
                        DetailJson().text("program", version).json(), ""});
        report.started = true;
    }

    // The last entry with a content hash of every group the history names.
    std::map<std::string, Entry> lastOfSubject;
    // Reads the whole history in seq order, so a later entry for a subject replaces an earlier one
    // and the map ends with each subject's last entry that has both a subject and a content hash.
    for (auto& entry : history.entriesFrom(1)) {
        if (!entry.subject.empty() && !entry.contentHash.empty()) {
            lastOfSubject[entry.subject] = std::move(entry);
        }
    }

    const auto checkedPath = checkedFilesPath(stationFolder);
    const auto checkedBefore = readCheckedFiles(checkedPath);
    std::map<std::string, CheckedFile> checkedNow;
    std::set<std::string> present;
    std::vector<NewEntry> adoptions;
    for (const auto& name : groupFileNames(stationFolder)) {
        present.insert(name);
        const auto file = stationFolder / "output" / name;
        const auto identity = platform::regularFileIdentity(file);
        if (const auto last = lastOfSubject.find(name); last != lastOfSubject.end()) {
            const std::int64_t lastSeq = last->second.seq;
            const auto before = checkedBefore.find(name);
            // Skipping needs a readable identity, the same seq and the same identity; for example,
            // a cache line for seq 57 no longer matches when the subject's last entry is now 60,
            // even if the file is untouched.
            if (identity && before != checkedBefore.end() && before->second.seq == lastSeq
                && before->second.identity == *identity) {
                checkedNow[name] = before->second;
                continue;
            }
            // The file reuses a name the history deleted; it is warned about and not cached, so
            // this warning comes back at every start.
            if (last->second.kind == kind::groupDeleted) {
                report.warnings.push_back(name + ": in output/ although entry " + std::to_string(lastSeq)
                                          + " deleted it; not adopted");
                continue;
            }
            GroupCheck check = checkGroupFile(history, file);
            // The cache records the seq of the subject's last entry, or of the last entry appended
            // from pending ones; an empty result from appendPending keeps lastSeq. The second
            // check confirms the file against the entries now in the history.
            std::int64_t checkedSeq = lastSeq;
            if (check.status == GroupCheck::Status::Pending) {
                // The program ended between a change of the group and its entries: appended now.
                const auto appended = history.appendPending(check.pending);
                report.completed.push_back(name);
                if (!appended.empty()) {
                    checkedSeq = appended.back().seq;
                }
                check = checkGroupFile(history, file);
            }
            if (check.status == GroupCheck::Status::Intact) {
                if (identity) {
                    checkedNow[name] = {checkedSeq, *identity};
                }
            } else {
                // Every status other than Intact, including one still pending after the append,
                // gives a warning and leaves the file out of the cache.
                report.warnings.push_back(check.text() + "; not adopted");
            }
            continue;
        }
        try {
            // A file the history never named; a failure to open or digest it is a warning, and
            // adoption is tried again at the next start.
            auto database = storage::Database::open(file.string());
            const GroupDigest digest = digestGroup(database);
            adoptions.push_back({"", station, std::string(kind::groupAdopted), name,
                                 DetailJson()
                                     .number("specimens", static_cast<std::int64_t>(digest.specimens.size()))
                                     .text("specimen_hashes", specimenHashList(digest))
                                     .text("curve_digests", curveDigestList(digest))
                                     .json(),
                                 digest.contentHash});
        } catch (const std::exception& error) {
            report.warnings.push_back(name + ": cannot be adopted into the history: " + error.what());
        }
    }
    // Adopted in one transaction: a station of many groups is not written entry by entry.
    if (!adoptions.empty()) {
        for (const Entry& adopted : history.append(adoptions)) {
            report.adopted.push_back(adopted.subject);
            // The identity is read again after the transaction; a file whose identity cannot be
            // read is adopted but not cached.
            if (const auto now = platform::regularFileIdentity(stationFolder / "output" / adopted.subject)) {
                checkedNow[adopted.subject] = {adopted.seq, *now};
            }
        }
    }
    // Groups the history holds whose files are gone without a deletion.
    for (const auto& [subject, last] : lastOfSubject) {
        // present holds every listed group file, including ones skipped or warned about above, so
        // only subjects with no file at all are reported here.
        if (present.count(subject) == 0 && last.kind != kind::groupDeleted) {
            report.warnings.push_back(subject + ": deleted outside the program (last recorded by entry "
                                      + std::to_string(last.seq) + ")");
        }
    }
    writeCheckedFiles(checkedPath, checkedNow);
    for (const auto& warning : report.warnings) {
        platform::logWarning(platform::LogArea::Records, "station history: " + warning);
    }
    return report;
}

} // namespace vamo::history
