/*
 * Holds recorded specimens in a map keyed by an id from a counter and mirrors each one to its
 * journal through SpecimenFiles. A specimen's journaled flag decides whether points and state go
 * to disk. Any journal write that throws goes to journalFailed(), which clears the flag, marks the
 * id and tells the operator once per distinct error. commit() writes the journals of new specimens
 * and commits the rest, and retry() rewrites failed journals and retries kept files. release() and
 * keep() end the holding of a specimen.
 */
#include "host/app/core/held_specimens.h"

#include "platform/log.h"

#include <exception>

namespace vamo::host {

HeldSpecimens::HeldSpecimens(SpecimenFiles& files, RunStatus& status,
                             std::function<std::string(float)> forceText)
    : files_(files),
      status_(status),
      forceText_(std::move(forceText)) {
}

// Forcing journaled to false makes the next commit() write this specimen's journal.
RecordedSpecimen& HeldSpecimens::add(RecordedSpecimen specimen) {
    specimen.id = nextId_++;
    specimen.journaled = false;
    return specimens_.emplace(specimen.id, std::move(specimen)).first->second;
}

// Unlike add(), this keeps journaled as it came; a fresh id is still given, so ids from the
// earlier run are never reused.
RecordedSpecimen& HeldSpecimens::adopt(RecordedSpecimen specimen) {
    specimen.id = nextId_++;
    return specimens_.emplace(specimen.id, std::move(specimen)).first->second;
}

RecordedSpecimen* HeldSpecimens::find(int id) {
    const auto found = specimens_.find(id);
    return found == specimens_.end() ? nullptr : &found->second;
}

std::vector<int> HeldSpecimens::ids() const {
    std::vector<int> ids;
    for (const auto& [id, specimen] : specimens_) {
        ids.push_back(id);
    }
    return ids;
}

void HeldSpecimens::writeJournal(RecordedSpecimen& specimen) {
    try {
        files_.openJournal(specimen);
        specimen.journaled = true;
        // Success clears the failure mark and the remembered error text, so a later failure is
        // announced again even with the same text.
        journalFailed_.erase(specimen.id);
        journalError_.clear();
    } catch (const std::exception& error) {
        journalFailed(specimen, error);
    }
}

void HeldSpecimens::journalFailed(RecordedSpecimen& specimen, const std::exception& error) {
    specimen.journaled = false;
    journalFailed_.insert(specimen.id);
    // Only a change of error text is logged and shown, so a full disk failing every second is
    // announced once; the specimen is marked in every case.
    if (journalError_ != error.what()) {
        journalError_ = error.what();
        platform::logWarning(platform::LogArea::Run, "a specimen is held in memory only: " + journalError_);
        status_.showNotice("试样暂存于内存, 无法写入文件: " + journalError_);
    }
}

void HeldSpecimens::addPoint(RecordedSpecimen& specimen, CurvePoint point) {
    // The digest grows even when the journal is not written, so it follows every point added here.
    specimen.curveDigest.addPoint(point.force, point.elapsedMs, point.speed);
    specimen.points.push_back(std::move(point));
    if (!specimen.journaled) {
        return; // written again whole by retry()
    }
    try {
        files_.journalPoint(specimen, specimen.points.back());
    } catch (const std::exception& error) {
        journalFailed(specimen, error);
    }
}

void HeldSpecimens::saveState(RecordedSpecimen& specimen) {
    if (!specimen.journaled) {
        return;
    }
    try {
        files_.journalState(specimen);
    } catch (const std::exception& error) {
        journalFailed(specimen, error);
    }
}

void HeldSpecimens::commit() {
    for (auto& [id, specimen] : specimens_) {
        if (!specimen.journaled) {
            // A specimen marked as failed is left to retry(), so commit(), which runs once a
            // second, does not hit a failing disk each time.
            if (journalFailed_.count(id) == 0) {
                writeJournal(specimen); // new since the last commit
            }
            continue;
        }
        try {
            files_.commitJournal(specimen);
        } catch (const std::exception& error) {
            journalFailed(specimen, error);
        }
    }
}

void HeldSpecimens::retry() {
    for (auto& [id, specimen] : specimens_) {
        // Unlike commit(), this ignores the failure marks and rewrites every specimen that is not
        // on disk.
        if (!specimen.journaled) {
            writeJournal(specimen);
        }
    }
    // This iterates a copy of the ids because a specimen that is kept is erased from the map
    // inside the loop.
    for (const int id : ids()) {
        if (keepWaiting_.count(id) != 0) {
            if (RecordedSpecimen* waiting = find(id); waiting != nullptr && tryKeep(*waiting)) {
                keepWaiting_.erase(id);
                journalFailed_.erase(id);
                specimens_.erase(id);
            }
        }
    }
}

void HeldSpecimens::release(int id) {
    if (RecordedSpecimen* specimen = find(id)) {
        // If dropJournal throws, the exception leaves release() before the specimen is erased, so
        // it stays held.
        files_.dropJournal(*specimen);
        specimens_.erase(id);
    }
    keepWaiting_.erase(id);
    journalFailed_.erase(id);
}

bool HeldSpecimens::tryKeep(RecordedSpecimen& specimen) {
    // The peak is formatted before the try so that the failure notice can use it too.
    const std::string peak = forceText_(specimen.peakForce);
    try {
        const auto file = files_.keep(specimen);
        if (specimen.stopped) {
            status_.showNotice("试样已停止(最大力 " + peak + "kN), 未存入试验记录, 已另存为未归档试件 "
                               + file.filename().string());
        } else {
            status_.showNotice("试样(最大力 " + peak + "kN)未存入试验记录(" + specimen.notStoredReason
                               + "), 已另存为未归档试件 " + file.filename().string());
        }
        platform::logWarning(platform::LogArea::Run, "specimen of " + peak + " kN not stored by the plug-in ("
                                                         + specimen.notStoredReason + "): kept in "
                                                         + file.string());
        // Clearing the error means the next keep failure is logged again.
        keepError_.clear();
        try {
            // The file is already kept at this point, so a failure to refresh the waiting count is
            // only logged and true is still returned.
            status_.showKeptWaiting(files_.keptWaiting());
        } catch (const std::exception& error) {
            platform::logWarning(platform::LogArea::Run, error.what());
        }
        return true;
    } catch (const std::exception& error) {
        if (keepError_ != error.what()) {
            keepError_ = error.what();
            platform::logWarning(platform::LogArea::Run,
                                 "specimen of " + peak + " kN could not be kept yet: " + keepError_);
        }
        const std::string where =
            specimen.journaled ? "暂存于 " + specimen.journal.string() : std::string("暂存于内存");
        status_.showNotice("试样(最大力 " + peak + "kN)" + where + ", 无法另存: " + keepError_);
        return false;
    }
}

void HeldSpecimens::keep(int id) {
    RecordedSpecimen* specimen = find(id);
    if (specimen == nullptr) {
        return;
    }
    if (tryKeep(*specimen)) {
        keepWaiting_.erase(id);
        journalFailed_.erase(id);
        specimens_.erase(id);
    } else {
        // The specimen stays held and marked, so retry() tries it again.
        keepWaiting_.insert(id);
    }
}

std::size_t HeldSpecimens::inMemoryOnly() const {
    std::size_t count = 0;
    for (const auto& [id, specimen] : specimens_) {
        count += specimen.journaled ? 0 : 1;
    }
    return count;
}

std::vector<std::string> HeldSpecimens::secureForExit() {
    // commit() runs first so that new specimens get their journal written once. The loop below
    // then retries every specimen still not on disk and collects each error instead of stopping,
    // without the notices journalFailed() would show.
    commit();
    std::vector<std::string> errors;
    for (auto& [id, specimen] : specimens_) {
        if (specimen.journaled) {
            continue;
        }
        try {
            files_.openJournal(specimen);
            specimen.journaled = true;
            journalFailed_.erase(id);
        } catch (const std::exception& error) {
            errors.emplace_back(error.what());
        }
    }
    return errors;
}

} // namespace vamo::host
