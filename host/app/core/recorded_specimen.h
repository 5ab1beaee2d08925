#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace vamo::host {

// One recorded point: the texts of force and speed in the display formats, elapsed ms.
struct CurvePoint {
    std::string force;
    long long elapsedMs = 0;
    std::string speed;
};

struct ChartImages {
    std::string bitmap;
    std::string jpeg;
};

// A specimen as the host recorded it, from the start threshold to the break, held until the plug-in
// has stored it or it has been kept in a file of its own.
struct RecordedSpecimen {
    int id = 0;
    // The plug-in bound when loading began.
    std::string library;
    // The binding generation whose dll_test_start accepted the specimen; -1 while none has.
    int acceptedBy = -1;
    // Why the specimen cannot go to a plug-in (empty while it still can).
    std::string notStoredReason;
    bool finished = false;
    std::string tester;
    std::chrono::system_clock::time_point startedAt{};
    int uploadFlag = 0;
    float peakForce = 0.0f;
    float peakTimeMs = 0.0f;
    std::vector<CurvePoint> points;
    std::vector<std::pair<std::string, std::string>> fields;
    ChartImages images;
};

} // namespace vamo::host
