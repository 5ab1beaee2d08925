#pragma once

#include "host/app/core/run_interfaces.h"

#include <filesystem>

namespace vamo::host {

// The specimen files of a station folder: the chart images for the upload program in shangchuan/ and
// the specimens kept in output/unassigned/.
class StationSpecimenFiles : public SpecimenFiles {
public:
    explicit StationSpecimenFiles(std::filesystem::path stationFolder) : station_(std::move(stationFolder)) {}

    void writeChartImages(const ChartImages& images) override;
    std::filesystem::path keep(const RecordedSpecimen& specimen) override;

    std::filesystem::path keptFolder() const { return station_ / "output" / "unassigned"; }

private:
    std::filesystem::path station_;
};

// The file name of a kept specimen: its start time and the plug-in, "20261213-101502-conccomp.mdb".
std::string keptFileStem(const RecordedSpecimen& specimen);

} // namespace vamo::host
