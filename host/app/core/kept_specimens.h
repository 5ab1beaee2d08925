#pragma once

#include "host/app/core/run_control.h"
#include "host/app/core/specimen_files.h"
#include "host/events/station_events.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vamo::host {

// The kept specimens as the station's window for them deals with them: listed; stored into a group of
// their method through the plug-in's own start and completion, as if stored in time; or discarded with a
// reason. Either way the file moves to output/unassigned/done/ with who, when and why: nothing is
// deleted. Both are entries of the station's history (kept-specimen-stored, kept-specimen-discarded) when
// `events` is given; one that cannot be written is said in the answer and stops nothing.
class KeptSpecimens {
public:
    KeptSpecimens(StationSpecimenFiles& files, RunControl& run, const events::StationEvents* events = nullptr)
        : files_(files),
          run_(run),
          events_(events) {}

    std::vector<StationSpecimenFiles::KeptEntry> list() { return files_.keptSpecimens(); }

    // The answer to a request to store: what to tell the operator, and whether the specimen left the list.
    struct Answer {
        std::string message;
        bool disposed = false;
    };
    // Stores the kept specimen into `group` (its own when empty) once the plug-in is free; `done` gets the
    // answer. Throws when the file cannot be read.
    void store(const std::filesystem::path& kept, const std::string& group, const std::string& user,
               std::function<void(const Answer&)> done);
    // Discards it with a reason, which must be given. Returns what to tell the operator besides ("" when
    // nothing: the history entry could be written).
    std::string discard(const std::filesystem::path& kept, const std::string& reason,
                        const std::string& user);

private:
    // The history entry of a kept specimen dealt with; the words for the operator when it failed.
    std::string record(std::string_view kind, const RecordedSpecimen& specimen,
                       const std::filesystem::path& kept, std::string_view subject,
                       std::initializer_list<std::pair<std::string_view, std::string>> more);

    StationSpecimenFiles& files_;
    RunControl& run_;
    const events::StationEvents* events_;
};

} // namespace vamo::host
