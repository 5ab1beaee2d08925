#pragma once

#include "host/controller/line_port.h"
#include "host/controller/line_report.h"
#include "host/controller/poll_cycle.h"
#include "host/controller/receive_buffer.h"
#include "platform/dialogs.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace vamo::controller {

// The station's line to the controller: opens the port of the serial settings (asking the operator for
// other settings while it fails), takes the port's deliveries into the receive buffer, logs the line's
// trouble and writes the polls.
class StationLine : public PollLine {
public:
    // settingsFile is sys_set.ini (section 串口设置); the port's device lies below stationFolder. Every
    // measurement frame found in the deliveries goes to sink.
    StationLine(LinePort& port, std::filesystem::path settingsFile, std::filesystem::path stationFolder,
                ReceiveBuffer::FrameSink sink);

    // Opens the port of the serial settings; on failure "串口打开错误" (or the text of a missing right)
    // and askForSettings (the serial settings dialog), again and again until the port opens (true) or
    // askForSettings answers false (false, the port closed).
    bool openOrAskForSettings(platform::Dialogs& dialogs, const std::function<bool()>& askForSettings);
    // Closes the port and opens the one of the serial settings with an empty receive buffer and a fresh
    // line report. Throws serial::SerialPortError.
    void open();
    // Closes the port and logs the receive totals.
    void close();

    // Bytes as the port delivers them.
    void deliver(const std::uint8_t* bytes, std::size_t count);
    // Writes a poll if the port is open. A lost poll is not repeated (the next tick sends the next one).
    void sendPoll(const FrameBytes& frame) override;

    const ReceiveCounters& counters() const { return receive_.counters(); }

private:
    LinePort& port_;
    std::filesystem::path settingsFile_;
    std::filesystem::path stationFolder_;
    ReceiveBuffer::FrameSink sink_;
    ReceiveBuffer receive_;
    LineReport report_;
    bool pollWriteFailing_ = false;
};

} // namespace vamo::controller
