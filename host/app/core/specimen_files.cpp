/*
 * Manages the files of a station's specimens in three places: journals in db/pending while the
 * host holds a specimen, kept files in output/unassigned, and its done subfolder once a kept file
 * is disposed of. Open journals are cached by specimen id in journals_, so the point, state and
 * commit calls reuse one SpecimenJournal; journalOf opens the journal of a specimen that an
 * earlier run left. keep writes a specimen under a temporary name, renames it when it is whole,
 * records it and drops the journal. A journal and its kept file share one file name, and names
 * begin with the start time, so listing them in name order gives recording order.
 */
#include "host/app/core/specimen_files.h"

#include "host/methods/method_catalogue.h"
#include "platform/file_io.h"
#include "platform/local_time.h"
#include "platform/log.h"
#include "platform/number_text.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace vamo::host {

namespace {

constexpr const char* databaseSuffix = ".mdb";

// Removes a file that must not outlive a failed write; one that cannot be removed is emptied, so that
// no reader takes it for the new content.
void discard(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    // The file is truncated only when removal failed and the file is still there; a file that is
    // already missing is left alone.
    if (error && std::filesystem::exists(path, error)) {
        std::ofstream emptied(path, std::ios::binary | std::ios::trunc);
    }
}

// A journal is its file and, while it is written, SQLite's log and index beside it.
void removeJournalFiles(const std::filesystem::path& journal) {
    // A missing log, index or main file is not an error, so the results are ignored.
    std::error_code ignored;
    for (const char* suffix : {"-wal", "-shm", ""}) {
        std::filesystem::remove(journal.string() + suffix, ignored);
    }
}

bool isSpecimenFile(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    // Only regular, non-hidden .mdb files count; the done subfolder and other entries are skipped.
    return entry.is_regular_file(error) && entry.path().extension() == databaseSuffix
           && !entry.path().filename().string().starts_with(".");
}

std::vector<std::filesystem::path> specimenFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    // A folder that is missing or cannot be read sets `error`, and the loop then sees no entries,
    // so the result is empty.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (isSpecimenFile(entry)) {
            files.push_back(entry.path());
        }
    }
    // The names begin with the start time: in name order they are in the order they were recorded.
    std::sort(files.begin(), files.end());
    return files;
}

// Moves a file into a folder under its own name (or a free variant of it); returns the new path.
std::filesystem::path moveInto(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::string stem = file.stem().string();
    std::filesystem::path target = folder / file.filename();
    // Example: when "a.mdb" is taken, "a-2.mdb" is tried, then "a-3.mdb", and so on.
    for (int n = 2; std::filesystem::exists(target); ++n) {
        target = folder / (stem + "-" + std::to_string(n) + file.extension().string());
    }
    // rename throws on failure, and the caller sees the error.
    std::filesystem::rename(file, target);
    return target;
}

} // namespace

std::string keptFileStem(const RecordedSpecimen& specimen) {
    // A specimen with no library gets "none" in its name.
    return platform::formatLocalTime(specimen.startedAt, "%Y%m%d-%H%M%S") + "-"
           + (specimen.library.empty() ? std::string("none") : specimen.library);
}

void StationSpecimenFiles::writeChartImages(const ChartImages& images) {
    const auto folder = station_ / "shangchuan";
    const auto bitmap = folder / "chart_temp.bmp";
    const auto jpeg = folder / "chart_temp.jpg";
    // The old images are removed before the empty check, so a render that produced nothing leaves
    // no chart for the upload program.
    discard(jpeg);
    discard(bitmap);
    if (images.bitmap.empty() || images.jpeg.empty()) {
        throw std::runtime_error("cannot make the chart image " + jpeg.string());
    }
    // A station without its shangchuan folder gets it here, so that the specimen is still completed.
    std::filesystem::create_directories(folder);
    // Each image is written whole or not at all, the bitmap first.
    platform::writeFileAtomically(bitmap, images.bitmap);
    platform::writeFileAtomically(jpeg, images.jpeg);
}

std::string StationSpecimenFiles::unusedName(const RecordedSpecimen& specimen) const {
    const std::string stem = keptFileStem(specimen);
    // The name is checked against all three folders because keep and pendingSpecimens match
    // journals and kept files by name; a new journal must not share its name with an older kept or
    // done file.
    const auto taken = [&](const std::string& name) {
        return std::filesystem::exists(pendingFolder() / name) || std::filesystem::exists(keptFolder() / name)
               || std::filesystem::exists(doneFolder() / name);
    };
    std::string name = stem + databaseSuffix;
    for (int n = 2; taken(name); ++n) {
        name = stem + "-" + std::to_string(n) + databaseSuffix;
    }
    return name;
}

void StationSpecimenFiles::openJournal(RecordedSpecimen& specimen) {
    // The cached journal is removed before its files, so the cache holds no journal whose files
    // are gone.
    journals_.erase(specimen.id);
    if (!specimen.journal.empty()) {
        removeJournalFiles(specimen.journal); // one that failed: written again whole
    }
    std::filesystem::create_directories(pendingFolder());
    const auto path = pendingFolder() / unusedName(specimen);
    try {
        // SpecimenJournal is built from the path and the specimen; its error is reported with the
        // path. specimen.journal is set only once this has succeeded.
        journals_.try_emplace(specimen.id, path, specimen);
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot write the journal of the specimen '" + path.string()
                                 + "': " + error.what());
    }
    specimen.journal = path;
}

SpecimenJournal& StationSpecimenFiles::journalOf(const RecordedSpecimen& specimen) {
    if (const auto found = journals_.find(specimen.id); found != journals_.end()) {
        return found->second;
    }
    // Only a specimen that was given a journal, now or by an earlier run, can be written on.
    if (specimen.journal.empty()) {
        throw std::logic_error("the specimen has no journal");
    }
    // The journal of a specimen an earlier run left: written on where it is.
    return journals_.try_emplace(specimen.id, specimen.journal).first->second;
}

void StationSpecimenFiles::journalPoint(const RecordedSpecimen& specimen, const CurvePoint& point) {
    journalOf(specimen).addPoint(point);
}

void StationSpecimenFiles::journalState(const RecordedSpecimen& specimen) {
    try {
        journalOf(specimen).saveState(specimen);
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot write the journal '" + specimen.journal.string()
                                 + "': " + error.what());
    }
}

void StationSpecimenFiles::commitJournal(const RecordedSpecimen& specimen) {
    try {
        journalOf(specimen).commit();
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot write the journal '" + specimen.journal.string()
                                 + "': " + error.what());
    }
}

void StationSpecimenFiles::dropJournal(const RecordedSpecimen& specimen) {
    // Nothing is thrown for a specimen without a journal, and files that are already gone are
    // ignored.
    journals_.erase(specimen.id);
    if (!specimen.journal.empty()) {
        removeJournalFiles(specimen.journal);
    }
}

std::filesystem::path StationSpecimenFiles::keep(const RecordedSpecimen& specimen) {
    const auto folder = keptFolder();
    std::filesystem::create_directories(folder);
    const std::string name =
        specimen.journal.empty() ? unusedName(specimen) : specimen.journal.filename().string();
    const std::filesystem::path target = folder / name;
    // When the target exists, the specimen is neither written again nor recorded a second time;
    // its journal is still dropped.
    if (!std::filesystem::exists(target)) {
        // Written under a temporary name and renamed when whole: a full disk leaves no half a specimen.
        const auto partial = folder / ("." + name + ".part");
        discard(partial);
        try {
            writeSpecimenFile(partial, specimen);
            platform::replaceWithFinishedFile(partial, target);
        } catch (const std::exception& error) {
            discard(partial);
            throw std::runtime_error("cannot keep the specimen in '" + target.string()
                                     + "': " + error.what());
        }
        recordKept(specimen, target);
    }
    // A kept file of that name is this specimen's, written before an end that left its journal.
    dropJournal(specimen);
    return target;
}

void StationSpecimenFiles::recordKept(const RecordedSpecimen& specimen,
                                      const std::filesystem::path& kept) const {
    if (events_ == nullptr) {
        return;
    }
    const methods::TestMethod* method = methods::findByLibrary(specimen.library);
    // A stopped specimen with no reason is recorded as "已停止"; any other specimen gets its own
    // reason, which may be empty.
    const std::string reason =
        specimen.stopped && specimen.notStoredReason.empty() ? "已停止" : specimen.notStoredReason;
    // A specimen is kept whatever becomes of its entry: record() logs an entry it cannot write.
    events_->record(
        history::kind::specimenKept,
        history::DetailJson()
            .text("reason", reason)
            .text("file", "unassigned/" + kept.filename().string())
            .text("method", method != nullptr ? std::string(method->recordName) : specimen.library)
            .text("group", specimen.field("Edit_bh"))
            .text("peak", platform::formatFixed(specimen.peakForce, 3)));
}

std::vector<RecordedSpecimen>
StationSpecimenFiles::pendingSpecimens(std::vector<std::filesystem::path>& unreadable) {
    std::vector<RecordedSpecimen> specimens;
    for (const auto& journal : specimenFilesIn(pendingFolder())) {
        // A kept file with the journal's name means keep succeeded but the journal was not
        // dropped, so the journal is only cleaned up.
        if (std::filesystem::exists(keptFolder() / journal.filename())) {
            removeJournalFiles(journal); // kept already; the end came before its journal went
            continue;
        }
        try {
            SpecimenFile file = readSpecimenFile(journal);
            file.specimen.journal = journal;
            file.specimen.journaled = true;
            specimens.push_back(std::move(file.specimen));
        } catch (const std::exception& error) {
            platform::logWarning(platform::LogArea::Run,
                                 "the journal " + journal.string() + " cannot be read: " + error.what());
            try {
                // An unreadable journal moves to the kept folder with its log and index beside it
                // under the new name (errors in moving those two are ignored), so the operator can
                // deal with it. When the move fails, the journal stays where it is and its old
                // path is reported.
                const auto moved = moveInto(journal, keptFolder());
                std::error_code ignored;
                for (const char* suffix : {"-wal", "-shm"}) {
                    if (std::filesystem::exists(journal.string() + suffix, ignored)) {
                        std::filesystem::rename(journal.string() + suffix, moved.string() + suffix, ignored);
                    }
                }
                unreadable.push_back(moved);
            } catch (const std::exception& moveError) {
                platform::logWarning(platform::LogArea::Run, moveError.what());
                unreadable.push_back(journal);
            }
        }
    }
    return specimens;
}

std::size_t StationSpecimenFiles::keptWaiting() {
    // The count uses the same filter as the listings, so files in done/ and hidden partial files
    // are not counted.
    return specimenFilesIn(keptFolder()).size();
}

std::vector<StationSpecimenFiles::KeptEntry> StationSpecimenFiles::keptSpecimens() {
    std::vector<KeptEntry> entries;
    for (const auto& path : specimenFilesIn(keptFolder())) {
        // The error stays empty when the file reads.
        KeptEntry entry{path, std::nullopt, {}};
        try {
            entry.file = readSpecimenFile(path);
        } catch (const std::exception& error) {
            entry.error = error.what();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::filesystem::path StationSpecimenFiles::dispose(const std::filesystem::path& kept,
                                                    const SpecimenDisposal& disposal) {
    // The disposal is recorded before the move; if recording throws, the file stays in the kept
    // folder.
    recordDisposal(kept, disposal);
    return moveInto(kept, doneFolder());
}

} // namespace vamo::host
