#pragma once

#include "host/controller/live_measurement.h"
#include "platform/shared_memory.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace vamo::host {

// Publishes the live displays for outside programs: six named shared-memory regions, each holding one
// zero-terminated UTF-8 text (longer texts are cut to the region).
class DisplayPublisher {
public:
    static constexpr std::size_t regionSize = 256;
    // Force, strength, speed, peak force, system state, elapsed time.
    static constexpr std::array<const char*, 6> regionNames{
        "Vyx_300_MapString_press", "Vyx_300_MapString_mj", "Vyx_300_MapString_sd",
        "Vyx_300_MapString_max",   "Vyx_300_MapString_zt", "Vyx_300_MapString_time"};

    // Creates the regions, zero-filled. When one cannot be created the reason is logged and nothing is
    // published.
    void open();
    // Removes the regions.
    void close() { regions_.clear(); }
    bool isOpen() const { return regions_.size() == regionNames.size(); }

    // Writes the display texts and the system state into the regions (nothing while they are not open).
    void publish(const controller::DisplayTexts& texts, std::string_view systemState);

private:
    std::vector<std::unique_ptr<platform::SharedMemoryRegion>> regions_;
};

} // namespace vamo::host
