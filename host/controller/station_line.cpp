/*
 * Wraps a LinePort with the station's settings: every open reads the serial settings file afresh,
 * each delivery feeds the receive buffer and then the line report, and polls go out only while the
 * port is open.
 */
#include "host/controller/station_line.h"

#include "host/settings/single_settings.h"
#include "platform/log.h"

#include <exception>
#include <utility>

namespace vamo::controller {

// sink_ is declared before receive_, so it is already set when the buffer is built from it;
// swapping the two fields would hand the buffer a sink not yet constructed.
StationLine::StationLine(LinePort& port, std::filesystem::path settingsFile,
                         std::filesystem::path stationFolder, ReceiveBuffer::FrameSink sink)
    : port_(port),
      settingsFile_(std::move(settingsFile)),
      stationFolder_(std::move(stationFolder)),
      sink_(std::move(sink)),
      receive_(sink_) {
}

bool StationLine::openOrAskForSettings(platform::Dialogs& dialogs,
                                       const std::function<bool()>& askForSettings) {
    for (;;) {
        try {
            open();
            return true;
        } catch (const serial::SerialPermissionError& error) {
            platform::logWarning(platform::LogArea::Serial, error.what());
            dialogs.message(error.what(), "错误");
        } catch (const std::exception& error) {
            platform::logWarning(platform::LogArea::Serial, error.what());
            dialogs.message("串口打开错误", "错误");
        }
        // A true answer goes round again, and open() reads the settings file anew.
        if (!askForSettings()) {
            port_.close();
            return false;
        }
    }
}

void StationLine::open() {
    port_.close();
    // The counters start again with the buffer, and so does the report that compares against them.
    receive_ = ReceiveBuffer(sink_);
    report_ = LineReport();
    // Reading the settings can throw as well as opening, but the buffer and report are already
    // reset either way.
    port_.open(lineSettingsFrom(settings::readSerialSettings(settingsFile_)), stationFolder_);
}

void StationLine::close() {
    port_.close();
    platform::logInfo(platform::LogArea::Serial, LineReport::totals(receive_.counters()));
}

void StationLine::deliver(const std::uint8_t* bytes, std::size_t count) {
    receive_.deliver(bytes, count);
    if (const auto report = report_.afterDelivery(receive_.counters(), LineReport::Clock::now())) {
        platform::logInfo(platform::LogArea::Serial, *report);
    }
}

void StationLine::sendPoll(const FrameBytes& frame) {
    if (!port_.isOpen()) {
        return;
    }
    // A line that stops taking polls shows in the log once, and again once it has taken one.
    const bool sent = port_.write(frame.data(), frame.size());
    if (!sent && !pollWriteFailing_) {
        platform::logWarning(platform::LogArea::Serial,
                             "a poll could not be written to " + port_.devicePath().string());
    }
    pollWriteFailing_ = !sent;
}

} // namespace vamo::controller
