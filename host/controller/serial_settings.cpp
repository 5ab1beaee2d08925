/*
 * Maps the integers of the serial settings section onto line settings, extracts a port number from
 * a port text and picks the device for a port number; out-of-range setting values fall back to
 * defaults, and only portNumberFromText throws.
 */
#include "host/controller/serial_settings.h"

#include <array>
#include <limits>
#include <system_error>

namespace vamo::controller {

namespace {

constexpr std::array<int, 5> kBaudRates{2400, 4800, 9600, 19200, 38400};
constexpr int kDefaultBaudRate = 9600;

// Index 0 to 4 picks from kBaudRates, so 3 gives 19200, while -1 or 5 gives 9600.
int baudRateOf(int index) {
    if (index < 0 || index >= static_cast<int>(kBaudRates.size())) {
        return kDefaultBaudRate;
    }
    return kBaudRates[static_cast<std::size_t>(index)];
}

// Values beyond the five known ones mean no parity.
Parity parityOf(int value) {
    switch (value) {
    case 1:
        return Parity::Odd;
    case 2:
        return Parity::Even;
    case 3:
        return Parity::Mark;
    case 4:
        return Parity::Space;
    default:
        return Parity::None;
    }
}

// Any other value gives no stop bits, so the port keeps the stop bits it already has.
std::optional<StopBits> stopBitsOf(int value) {
    switch (value) {
    case 0:
        return StopBits::One;
    case 1:
        return StopBits::OneAndHalf;
    case 2:
        return StopBits::Two;
    default:
        return std::nullopt;
    }
}

} // namespace

LineSettings lineSettingsFrom(const settings::SerialSettings& section) {
    LineSettings settings;
    // The section counts ports from 0, so port 0 becomes COM1; widening first keeps the addition
    // from overflowing.
    settings.portNumber = std::int64_t{section.port} + 1;
    settings.portName = "COM" + std::to_string(settings.portNumber);
    settings.baudRate = baudRateOf(section.baudIndex);
    settings.parity = parityOf(section.parity);
    settings.stopBits = stopBitsOf(section.stopBits);
    settings.dataBits = section.dataBits == 1 ? 7 : 8;
    return settings;
}

int portNumberFromText(std::string_view portText) {
    std::string digits;
    // Non-digits anywhere are dropped: "COM1x2" gives 12 and "COM007" gives 7.
    for (const char c : portText) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    if (digits.empty()) {
        throw SerialSettingsError("The port \"" + std::string(portText) + "\" has no port number");
    }
    long long number = 0;
    for (const char digit : digits) {
        number = number * 10 + (digit - '0');
        // Checking after each digit keeps the value below ten times int's maximum plus nine, which
        // long long holds.
        if (number > std::numeric_limits<int>::max()) {
            throw SerialSettingsError("The port number of \"" + std::string(portText) + "\" is too large");
        }
    }
    return static_cast<int>(number);
}

std::filesystem::path serialDevicePath(const std::filesystem::path& stationFolder, std::int64_t portNumber) {
#ifdef _WIN32
    (void)stationFolder;
    return std::filesystem::path("COM" + std::to_string(portNumber));
#else
    const std::filesystem::path link = stationFolder / "dev" / ("com" + std::to_string(portNumber));
    std::error_code error;
    // symlink_status does not follow the link, so a dangling link still counts; an entry that
    // cannot be read falls through to /dev/ttyS.
    if (std::filesystem::exists(std::filesystem::symlink_status(link, error))) {
        return link;
    }
    return std::filesystem::path("/dev/ttyS" + std::to_string(portNumber - 1));
#endif
}

} // namespace vamo::controller
