#pragma once

#include "host/app/core/run_interfaces.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vamo::host {

// The specimens the host holds from the start threshold until their record: in memory and in their
// journals (db/pending/), whose points are committed at least once a second, so that a crash or a power
// cut loses at most the last second of a curve and never a specimen. A journal that cannot be written
// (a full disk) is written again, whole, every few seconds; until then the specimen is only in memory
// and the operator is told so.
class HeldSpecimens {
public:
    // `forceText` formats a force for the notices (the display's decimals).
    HeldSpecimens(SpecimenFiles& files, RunStatus& status, std::function<std::string(float)> forceText);

    // Holds a new specimen (its id is given here); its journal is written at the next commit(), so that
    // the tick that saw it begin does not wait for the disk.
    RecordedSpecimen& add(RecordedSpecimen specimen);
    // Holds a specimen an earlier run left in its journal.
    RecordedSpecimen& adopt(RecordedSpecimen specimen);
    RecordedSpecimen* find(int id);
    std::size_t size() const { return specimens_.size(); }
    std::vector<int> ids() const;

    void addPoint(RecordedSpecimen& specimen, CurvePoint point);
    // The specimen's values changed (broken, accepted by the plug-in, a reason): into its journal.
    void saveState(RecordedSpecimen& specimen);
    // Commits every journal, writing those of new specimens: once a second.
    void commit();
    // Every few seconds: journals that failed are written again, kept files that failed are tried again.
    void retry();

    // It needs no record of the host's any more (the plug-in stored it, or nothing was loaded): its
    // journal goes and it is held no more.
    void release(int id);
    // No plug-in stored it: it is kept in output/unassigned/ with a notice, and held no more. On failure
    // it stays held (its journal holds it) and is tried again by retry().
    void keep(int id);

    // Specimens held only in memory (their journal could not be written).
    std::size_t inMemoryOnly() const;
    // Before the program ends: every journal committed, and those that failed written again. The
    // errors of what could not be written (empty when every held specimen is on disk).
    std::vector<std::string> secureForExit();

private:
    void writeJournal(RecordedSpecimen& specimen);
    void journalFailed(RecordedSpecimen& specimen, const std::exception& error);
    bool tryKeep(RecordedSpecimen& specimen);

    SpecimenFiles& files_;
    RunStatus& status_;
    std::function<std::string(float)> forceText_;
    std::map<int, RecordedSpecimen> specimens_;
    std::set<int> keepWaiting_; // ids whose kept file could not be written yet
    std::set<int> journalFailed_; // ids whose journal could not be written; retried
    int nextId_ = 1;
    std::string journalError_;
    std::string keepError_;
};

} // namespace vamo::host
