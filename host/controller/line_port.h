#pragma once

#include "host/controller/serial_settings.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace vamo::serial {

class SerialPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device exists but this user may not open it. The text is for the operator: it names the device and
// the group to join.
class SerialPermissionError : public SerialPortError {
public:
    using SerialPortError::SerialPortError;
};

} // namespace vamo::serial

namespace vamo::controller {

// The serial line to the controller as the station line uses it (serial::SerialPortAdapter is the one
// over the real port).
class LinePort {
public:
    virtual ~LinePort() = default;

    // Closes the port if it is open, then opens the device of settings.portName below stationFolder.
    // Throws serial::SerialPortError, serial::SerialPermissionError when the user lacks the right.
    virtual void open(const LineSettings& settings, const std::filesystem::path& stationFolder) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Queues the block for sending; true when all of it was accepted.
    [[nodiscard]] virtual bool write(const std::uint8_t* bytes, std::size_t count) = 0;
    // The device the port was last opened on (for messages).
    virtual const std::filesystem::path& devicePath() const = 0;
};

} // namespace vamo::controller
