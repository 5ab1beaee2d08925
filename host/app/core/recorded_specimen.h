#pragma once

#include "history/curve_digest.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vamo::host {

// One recorded point: the texts of force and speed in the display formats, elapsed ms.
struct CurvePoint {
    std::string force;
    long long elapsedMs = 0;
    std::string speed;

    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

struct ChartImages {
    std::string bitmap;
    std::string jpeg;
};

// How far the host has followed a specimen.
enum class SpecimenStage {
    Loading, // recorded from the start threshold on; not broken yet
    Broken, // the force fell after loading: its peak and curve are final
};

// The panel's fields as (object name, text), in the order the panel has them.
using PanelFields = std::vector<std::pair<std::string, std::string>>;

// A specimen as the host recorded it, from the start threshold to the break, held until the plug-in
// has stored it or it has been kept in a file of its own. While held it is journaled in the station
// folder, so that neither a crash nor a power cut loses it.
struct RecordedSpecimen {
    int id = 0;
    // The plug-in bound when loading began.
    std::string library;
    // The binding generation whose dll_test_start accepted the specimen; -1 while none has.
    int acceptedBy = -1;
    // Why the specimen cannot go to a plug-in (empty while it still can).
    std::string notStoredReason;
    SpecimenStage stage = SpecimenStage::Loading;
    // 停止 ended its recording while it was loading.
    bool stopped = false;
    std::string tester;
    std::chrono::system_clock::time_point startedAt{};
    int uploadFlag = 0;
    // Its own peak, tracked while it loads and fixed when it breaks.
    float peakForce = 0.0f;
    float peakTimeMs = 0.0f;
    std::vector<CurvePoint> points;
    // The digest of the points as they were recorded (it counts the points it has taken), handed to the
    // plug-in beside the curve so that storing the specimen need not read its points again.
    history::CurveDigest curveDigest;
    // The panel as it stood for this specimen: when it began loading, then when the plug-in accepted it.
    PanelFields fields;
    // How many group advances ("组号+1") the host had seen when it began loading: a later advance from
    // its group moves it on to the next group.
    std::size_t groupAdvancesBefore = 0;
    ChartImages images;
    // Its journal in db/pending/ (empty until one is written); journaled is true while that file holds
    // it up to its last commit.
    std::filesystem::path journal;
    bool journaled = false;

    // The text of a panel field, "" when the panel had none.
    std::string field(std::string_view name) const {
        for (const auto& [fieldName, text] : fields) {
            if (fieldName == name) {
                return text;
            }
        }
        return {};
    }
};

} // namespace vamo::host
