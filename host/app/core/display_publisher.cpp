/*
 * Copies the live display texts into the six shared-memory regions that open() creates, one text
 * per region in the order of regionNames. publish() relies on isOpen() to be sure that all six
 * regions exist before it indexes them 0 to 5.
 */
#include "host/app/core/display_publisher.h"

#include "platform/log.h"

#include <algorithm>
#include <exception>

namespace vamo::host {

namespace {

void write(platform::SharedMemoryRegion& region, std::string_view text) {
    auto* bytes = static_cast<char*>(region.data());
    // One byte is kept for the terminator. With regionSize 256, a 300-byte text is cut to its
    // first 255 bytes and byte 255 is set to zero.
    const std::size_t length = std::min(text.size(), region.size() - 1);
    std::copy_n(text.data(), length, bytes);
    bytes[length] = '\0';
}

} // namespace

void DisplayPublisher::open() {
    regions_.clear();
    try {
        for (const char* name : regionNames) {
            regions_.push_back(platform::SharedMemoryRegion::create(name, regionSize));
        }
    } catch (const std::exception& error) {
        platform::logWarning(platform::LogArea::Link, error.what());
    }
}

void DisplayPublisher::publish(const controller::DisplayTexts& texts, std::string_view systemState) {
    if (!isOpen()) {
        return;
    }
    write(*regions_[0], texts.press_display_windows);
    write(*regions_[1], texts.intensity_dislay_windows);
    write(*regions_[2], texts.speed_display_windows);
    write(*regions_[3], texts.max_press_windows);
    write(*regions_[4], systemState);
    write(*regions_[5], texts.run_time_windows);
}

} // namespace vamo::host
