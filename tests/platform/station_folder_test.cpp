#include "platform/platform_error.h"
#include "platform/program_folder.h"
#include "platform/station_folder.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vamo::platform {
namespace {

namespace fs = std::filesystem;

// Sets or clears VAMODESK_STATION for one test and puts back what was there.
class StationVariable {
public:
    explicit StationVariable(const char* value) {
        if (const char* old = std::getenv(stationFolderVariable)) {
            previous_ = old;
        }
        value ? ::setenv(stationFolderVariable, value, 1) : ::unsetenv(stationFolderVariable);
    }
    ~StationVariable() {
        previous_ ? ::setenv(stationFolderVariable, previous_->c_str(), 1)
                  : ::unsetenv(stationFolderVariable);
    }
    StationVariable(const StationVariable&) = delete;
    StationVariable& operator=(const StationVariable&) = delete;

private:
    std::optional<std::string> previous_;
};

std::string variableValue() {
    const char* value = std::getenv(stationFolderVariable);
    return value ? value : "<unset>";
}

TEST(StationFolder, IsTheVariableWhenSetElseTheProgramFolder) {
    {
        StationVariable unset(nullptr);
        EXPECT_EQ(stationFolder(), programFolder());
    }
    {
        StationVariable empty("");
        EXPECT_EQ(stationFolder(), programFolder());
    }
    {
        StationVariable set("/var/lib/somewhere");
        EXPECT_EQ(stationFolder(), fs::path("/var/lib/somewhere"));
        const StationFolders both = stationFolders();
        EXPECT_EQ(both.program, programFolder());
        EXPECT_EQ(both.station, fs::path("/var/lib/somewhere"));
    }
}

TEST(StationFolder, TheOptionIsTakenOutOfTheArgumentsAndSetsTheVariable) {
    const std::string here = fs::current_path().string();
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> remaining;
        std::string variable;
    };
    const Case cases[] = {
        {{"vamodesk"}, {"vamodesk"}, "<unset>"},
        {{"vamodesk", "--station", "/srv/st"}, {"vamodesk"}, "/srv/st"},
        {{"vamodesk", "--station=/srv/st/", "--version"}, {"vamodesk", "--version"}, "/srv/st/"},
        {{"vamodesk", "--report", "g.mdb", "--station", "st", "--pdf", "o.pdf"},
         {"vamodesk", "--report", "g.mdb", "--pdf", "o.pdf"},
         here + "/st"},
        {{"vamodesk", "--station", "/a", "--station", "/b"}, {"vamodesk"}, "/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "no option");
        StationVariable unset(nullptr);
        std::vector<std::string> texts = c.arguments;
        std::vector<char*> arguments;
        for (auto& text : texts) {
            arguments.push_back(text.data());
        }
        takeStationOption(arguments);
        std::vector<std::string> remaining(arguments.begin(), arguments.end());
        EXPECT_EQ(remaining, c.remaining);
        EXPECT_EQ(variableValue(), c.variable);
    }
}

TEST(StationFolder, AnOptionWithoutAFolderIsRefused) {
    for (const char* option : {"--station", "--station="}) {
        StationVariable unset(nullptr);
        std::string program = "vamodesk";
        std::string text = option;
        std::vector<char*> arguments{program.data(), text.data()};
        EXPECT_THROW(takeStationOption(arguments), std::invalid_argument) << option;
        EXPECT_EQ(variableValue(), "<unset>");
    }
}

TEST(StationFolder, AFirstStartMakesTheFoldersAndCopiesTheTemplatesWithoutOverwriting) {
    test::TempFolder program;
    test::TempFolder parent;
    const fs::path station = parent.path() / "new-station";
    fs::create_directories(program.path() / "db");
    test::writeBytes(program.path() / "db" / "first.mdb", "template one");
    test::writeBytes(program.path() / "db" / "second.mdb", "template two");
    fs::permissions(program.path() / "db" / "first.mdb", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(station / "db");
    test::writeBytes(station / "db" / "second.mdb", "the station's own");
    const std::vector<fs::path> templates{"db/first.mdb", "db/second.mdb", "db/missing.mdb"};

    prepareStationFolder({program.path(), station}, templates);

    for (const char* sub : {"db", "output", "print", "shangchuan", "dev"}) {
        EXPECT_TRUE(fs::is_directory(station / sub)) << sub;
    }
    EXPECT_EQ(test::readBytes(station / "db" / "first.mdb"), "template one");
    EXPECT_EQ(test::readBytes(station / "db" / "second.mdb"), "the station's own");
    EXPECT_FALSE(fs::exists(station / "db" / "missing.mdb"));
    const fs::perms copied = fs::status(station / "db" / "first.mdb").permissions();
    EXPECT_NE(copied & fs::perms::owner_write, fs::perms::none)
        << "a copy of a read-only template is writable";
    EXPECT_NE(copied & fs::perms::group_write, fs::perms::none) << "the station's group shares the copy";

    // A second start changes nothing.
    test::writeBytes(station / "db" / "first.mdb", "used since");
    prepareStationFolder({program.path(), station}, templates);
    EXPECT_EQ(test::readBytes(station / "db" / "first.mdb"), "used since");
}

TEST(StationFolder, OneFolderForBothCopiesNothing) {
    test::TempFolder folder;
    prepareStationFolder(folder.path(), {"db/first.mdb"});
    EXPECT_TRUE(fs::is_directory(folder.path() / "output"));
    EXPECT_FALSE(fs::exists(folder.path() / "db" / "first.mdb"));
}

TEST(StationFolder, AStationFolderThatCannotBeMadeIsNamedInTheError) {
    test::TempFolder parent;
    test::writeBytes(parent.path() / "a-file", "");
    const fs::path station = parent.path() / "a-file" / "station";
    try {
        prepareStationFolder({parent.path(), station}, {});
        FAIL() << "a station below a file was made";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(station.string()), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace vamo::platform
