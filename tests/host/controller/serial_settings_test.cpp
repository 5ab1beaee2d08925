/*
 * Checks how the serial section of the settings becomes the settings of a line. A zero-based port
 * index becomes a one-based COM name and number, and small indexes pick the baud rate, parity,
 * stop bits and data bits, with fallbacks outside their range. A port number is read from the
 * digits of a text. The device path prefers a lower-case comN link in the program's dev folder
 * over /dev/ttyS with the port number minus one. Each filesystem test builds its own temporary
 * folder, so no test depends on another.
 */
#include "host/controller/serial_settings.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vamo::controller {
namespace {

namespace fs = std::filesystem;

// Nothing is set on the section, so these are the values a station gets before any serial setting
// is chosen.
TEST(SerialSettings, SectionDefaultsOpenCom1At9600NoParityOneStopBitEightDataBits) {
    const LineSettings settings = lineSettingsFrom(settings::SerialSettings{});
    EXPECT_EQ(settings.portNumber, 1);
    EXPECT_EQ(settings.portName, "COM1");
    EXPECT_EQ(settings.baudRate, 9600);
    EXPECT_EQ(settings.parity, Parity::None);
    EXPECT_EQ(settings.stopBits, std::optional<StopBits>(StopBits::One));
    EXPECT_EQ(settings.dataBits, 8);
}

TEST(SerialSettings, PortNameIsComFollowedByComPlusOne) {
    // The index is zero-based: 9 gives COM10 and number 10, and 15 gives COM16, so names past one
    // digit need no padding.
    for (const auto& [com, name] :
         std::vector<std::pair<int, std::string>>{{0, "COM1"}, {9, "COM10"}, {15, "COM16"}}) {
        settings::SerialSettings section;
        section.port = com;
        const LineSettings settings = lineSettingsFrom(section);
        EXPECT_EQ(settings.portName, name);
        EXPECT_EQ(settings.portNumber, com + 1);
    }
}

TEST(SerialSettings, BaudIndexSelectsTheRateAndAnyOtherValueGives9600) {
    // Indexes 0 to 4 give 2400 up to 38400, each double the one before; 5, 7 and -1 lie outside
    // and give 9600 instead of an error.
    const std::vector<std::pair<int, int>> cases{{0, 2400},  {1, 4800}, {2, 9600}, {3, 19200},
                                                 {4, 38400}, {5, 9600}, {7, 9600}, {-1, 9600}};
    for (const auto& [boud, rate] : cases) {
        settings::SerialSettings section;
        section.baudIndex = boud;
        EXPECT_EQ(lineSettingsFrom(section).baudRate, rate) << "boud " << boud;
    }
}

TEST(SerialSettings, ParityStopBitsAndDataBits) {
    // Indexes 0 to 4 follow None, Odd, Even, Mark, Space; 9 is past them and falls back to None.
    const std::vector<std::pair<int, Parity>> parities{{0, Parity::None},  {1, Parity::Odd},
                                                       {2, Parity::Even},  {3, Parity::Mark},
                                                       {4, Parity::Space}, {9, Parity::None}};
    for (const auto& [value, parity] : parities) {
        settings::SerialSettings section;
        section.parity = value;
        EXPECT_EQ(lineSettingsFrom(section).parity, parity) << "parity " << value;
    }
    // Unlike the other fields, stop bits have no fallback: 5 and -1 give an empty optional, which
    // callers must handle.
    const std::vector<std::pair<int, std::optional<StopBits>>> stopBits{{0, StopBits::One},
                                                                        {1, StopBits::OneAndHalf},
                                                                        {2, StopBits::Two},
                                                                        {5, std::nullopt},
                                                                        {-1, std::nullopt}};
    for (const auto& [value, expected] : stopBits) {
        settings::SerialSettings section;
        section.stopBits = value;
        EXPECT_EQ(lineSettingsFrom(section).stopBits, expected) << "stopbit " << value;
    }
    // Only index 1 picks 7 data bits; 0, 2 and 7 all give 8.
    const std::vector<std::pair<int, int>> dataBits{{0, 8}, {1, 7}, {2, 8}, {7, 8}};
    for (const auto& [value, bits] : dataBits) {
        settings::SerialSettings section;
        section.dataBits = value;
        EXPECT_EQ(lineSettingsFrom(section).dataBits, bits) << "bit " << value;
    }
}

TEST(PortNumberFromText, TakesTheDecimalDigitsInOrder) {
    // Every digit counts wherever it stands, and letters between digits are skipped: "C1O2M" gives
    // 12, and a bare "7" is valid.
    const std::vector<std::pair<std::string, int>> cases{
        {"COM10", 10}, {"COM12", 12}, {"COM1", 1}, {"C1O2M", 12}, {"7", 7}};
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(portNumberFromText(text), number) << text;
    }
}

TEST(PortNumberFromText, TextWithoutDigitsOrWithAHugeNumberIsAnError) {
    // A text with no digit throws rather than giving 0, and the eleven digits of "COM99999999999"
    // exceed what an int holds, so overflow throws too.
    for (const std::string text : {"abc", "", "COM", "COM99999999999"}) {
        EXPECT_THROW(portNumberFromText(text), SerialSettingsError) << text;
    }
}

// A program folder with its dev folder, removed with everything in it.
struct TemporaryProgramFolder : vamo::testing::TempFolder {
    TemporaryProgramFolder() { fs::create_directory(path() / "dev"); }
};

TEST(SerialDevicePath, UsesTheLinkInTheProgramFolderWhenItExists) {
    TemporaryProgramFolder folder;
    // The link points at /dev/null so its target exists; port 4 has no link and falls back to
    // /dev/ttyS3, the port number minus one.
    fs::create_symlink("/dev/null", folder.path() / "dev" / "com3");
    EXPECT_EQ(serialDevicePath(folder.path(), 3), folder.path() / "dev" / "com3");
    EXPECT_EQ(serialDevicePath(folder.path(), 4), fs::path("/dev/ttyS3"));
}

TEST(SerialDevicePath, FallsBackToTheSystemSerialDevice) {
    TemporaryProgramFolder folder;
    fs::create_symlink("/dev/null", folder.path() / "dev" / "COM3"); // the link name is lower case
    // The upper-case COM3 link is not matched, so port 3 falls back to /dev/ttyS2.
    EXPECT_EQ(serialDevicePath(folder.path(), 3), fs::path("/dev/ttyS2"));
    // A program folder that does not exist is no error, only a fallback: port 1 gives /dev/ttyS0.
    EXPECT_EQ(serialDevicePath(folder.path() / "missing", 1), fs::path("/dev/ttyS0"));
}

TEST(SerialDevicePath, ALinkWhoseTargetIsMissingIsStillTheConfiguredPort) {
    TemporaryProgramFolder folder;
    // The link is taken although its target is missing, so the check looks at the link itself, not
    // at a reachable device.
    fs::create_symlink(folder.path() / "not-yet-there", folder.path() / "dev" / "com2");
    EXPECT_EQ(serialDevicePath(folder.path(), 2), folder.path() / "dev" / "com2");
}

} // namespace
} // namespace vamo::controller
