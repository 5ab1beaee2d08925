#pragma once

#include "host/app/core/run_interfaces.h"
#include "host/app/core/specimen_record_file.h"
#include "host/events/station_events.h"

#include <filesystem>
#include <map>
#include <vector>

namespace vamo::host {

// The specimen files of a station folder: the journals of held specimens in db/pending/, the kept
// specimens in output/unassigned/ (and, once stored into a group or discarded, in its done/), and the
// chart images for the upload program in shangchuan/.
class StationSpecimenFiles : public SpecimenFiles {
public:
    explicit StationSpecimenFiles(std::filesystem::path stationFolder) : station_(std::move(stationFolder)) {}

    // Where a specimen kept from now on is recorded (specimen-kept); none records nothing.
    void setEvents(const events::StationEvents* events) { events_ = events; }

    void writeChartImages(const ChartImages& images) override;
    void openJournal(RecordedSpecimen& specimen) override;
    void journalPoint(const RecordedSpecimen& specimen, const CurvePoint& point) override;
    void journalState(const RecordedSpecimen& specimen) override;
    void commitJournal(const RecordedSpecimen& specimen) override;
    void dropJournal(const RecordedSpecimen& specimen) override;
    std::filesystem::path keep(const RecordedSpecimen& specimen) override;
    std::vector<RecordedSpecimen> pendingSpecimens(std::vector<std::filesystem::path>& unreadable) override;
    std::size_t keptWaiting() override;

    // The kept specimens that wait, oldest first; a file that cannot be read is listed with its error.
    struct KeptEntry {
        std::filesystem::path path;
        std::optional<SpecimenFile> file;
        std::string error;
    };
    std::vector<KeptEntry> keptSpecimens();
    // A kept specimen was stored into a group or discarded: its values get the disposal and the file
    // moves to done/ (nothing is deleted). Returns the new path.
    std::filesystem::path dispose(const std::filesystem::path& kept, const SpecimenDisposal& disposal);

    std::filesystem::path pendingFolder() const { return station_ / "db" / "pending"; }
    std::filesystem::path keptFolder() const { return station_ / "output" / "unassigned"; }
    std::filesystem::path doneFolder() const { return keptFolder() / "done"; }

private:
    SpecimenJournal& journalOf(const RecordedSpecimen& specimen);
    // A file name for a new specimen that no journal, kept or done file has yet.
    std::string unusedName(const RecordedSpecimen& specimen) const;

    // The entry specimen-kept of a specimen just kept; an entry that cannot be written is logged.
    void recordKept(const RecordedSpecimen& specimen, const std::filesystem::path& kept) const;

    std::filesystem::path station_;
    const events::StationEvents* events_ = nullptr;
    std::map<int, SpecimenJournal> journals_; // by specimen id
};

// The file name of a specimen's journal and kept file: its start time and the plug-in,
// "20261213-101502-conccomp".
std::string keptFileStem(const RecordedSpecimen& specimen);

} // namespace vamo::host
