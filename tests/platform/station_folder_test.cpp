/*
 * Tests how the station folder is chosen and prepared. stationFolder takes the variable named by
 * stationFolderVariable when it is set and not empty, and otherwise the program folder.
 * takeStationOption removes a --station option from an argv-like vector and stores its folder in
 * that variable. prepareStationFolder creates the folder tree with modes that follow the umask and
 * copies templates that are missing from the program folder. StationVariable keeps each test's
 * change to the variable from reaching the next test, and the preparation tests check that
 * existing files, existing modes and symbolic links are left alone.
 */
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
#include <sys/stat.h>
#include <vector>

namespace vamo::platform {
namespace {

namespace fs = std::filesystem;

// Sets or clears VAMODESK_STATION for one test and puts back what was there.
class StationVariable {
public:
    // The old value is copied into previous_ because the pointer getenv returns need not stay
    // valid after setenv or unsetenv. A null value clears the variable.
    explicit StationVariable(const char* value) {
        if (const char* old = std::getenv(stationFolderVariable)) {
            previous_ = old;
        }
        value ? ::setenv(stationFolderVariable, value, 1) : ::unsetenv(stationFolderVariable);
    }
    // Restores the captured value, or removes the variable if there was none before.
    ~StationVariable() {
        previous_ ? ::setenv(stationFolderVariable, previous_->c_str(), 1)
                  : ::unsetenv(stationFolderVariable);
    }
    // Copying is deleted so that only one object restores the variable when its scope ends.
    StationVariable(const StationVariable&) = delete;
    StationVariable& operator=(const StationVariable&) = delete;

private:
    std::optional<std::string> previous_;
};

// Returns the sentinel "<unset>" for an absent variable, so the case table can compare it as a
// plain string.
std::string variableValue() {
    const char* value = std::getenv(stationFolderVariable);
    return value ? value : "<unset>";
}

TEST(StationFolder, IsTheVariableWhenSetElseTheProgramFolder) {
    {
        // An unset variable and an empty one both fall back to the program folder.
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
        // stationFolders reports both folders at once, and the program folder is unchanged by the
        // variable.
        const StationFolders both = stationFolders();
        EXPECT_EQ(both.program, programFolder());
        EXPECT_EQ(both.station, fs::path("/var/lib/somewhere"));
    }
}

TEST(StationFolder, TheOptionIsTakenOutOfTheArgumentsAndSetsTheVariable) {
    // A relative folder is stored as an absolute one, joined to the working directory, which is
    // why the fourth case expects here + "/st".
    const std::string here = fs::current_path().string();
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> remaining;
        std::string variable;
    };
    // The separate form and the '=' form are both accepted, and a trailing slash is kept as given.
    // The other arguments keep their order, and when --station appears twice the last folder is
    // stored.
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
        // Labels each case by its first argument after the program name, so a failure shows which
        // case ran.
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "no option");
        StationVariable unset(nullptr);
        // texts owns the writable buffers, and arguments holds char pointers into them, as argv
        // does. takeStationOption shortens that vector in place.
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
    // When the option has no folder after it, either as the last argument or after '=',
    // std::invalid_argument is thrown and the variable stays unset.
    for (const char* option : {"--station", "--station="}) {
        StationVariable unset(nullptr);
        std::string program = "vamodesk";
        std::string text = option;
        std::vector<char*> arguments{program.data(), text.data()};
        EXPECT_THROW(takeStationOption(arguments), std::invalid_argument) << option;
        EXPECT_EQ(variableValue(), "<unset>");
    }
}

// Uses lstat so a link is reported as itself. The mask 07777 keeps the setgid and sticky bits
// together with the permission bits.
mode_t folderModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(StationFolder, AFirstStartMakesTheFoldersAndCopiesTheTemplatesWithoutOverwriting) {
    test::TempFolder program;
    test::TempFolder parent;
    const fs::path station = parent.path() / "new-station";
    fs::create_directories(program.path() / "db");
    test::writeBytes(program.path() / "db" / "first.mdb", "template one");
    test::writeBytes(program.path() / "db" / "second.mdb", "template two");
    // The first template is made read-only, so the test can show that the copy's mode comes from
    // the umask and not from the source file.
    fs::permissions(program.path() / "db" / "first.mdb", fs::perms::owner_read | fs::perms::group_read);
    // db/missing.mdb has no source file and is skipped without an error.
    const std::vector<fs::path> templates{"db/first.mdb", "db/second.mdb", "db/missing.mdb"};
    // The expected modes below match folders made as 03770 and 02770 and files made as 0666, each
    // reduced by the umask. Under 002 that gives 03770, 02770 and 0664.
    const mode_t previousMask = ::umask(002);

    prepareStationFolder({program.path(), station}, templates);

    // The station folder and db/ keep each member's files for that member (the settings, the users).
    EXPECT_EQ(folderModeOf(station), 03770u) << std::oct << folderModeOf(station);
    EXPECT_EQ(folderModeOf(station / "db"), 03770u) << std::oct << folderModeOf(station / "db");
    for (const char* sub : {"output", "print", "shangchuan", "dev"}) {
        EXPECT_TRUE(fs::is_directory(station / sub)) << sub;
        EXPECT_EQ(folderModeOf(station / sub), 02770u) << sub;
    }
    EXPECT_EQ(test::readBytes(station / "db" / "first.mdb"), "template one");
    EXPECT_EQ(folderModeOf(station / "db" / "first.mdb"), 0664u)
        << "a copy of a read-only template is writable";
    EXPECT_EQ(test::readBytes(station / "db" / "second.mdb"), "template two");
    EXPECT_FALSE(fs::exists(station / "db" / "missing.mdb"));

    // A second start changes nothing, nor does it touch the modes of folders that exist.
    test::writeBytes(station / "db" / "first.mdb", "used since");
    // The added others_read bit on output must survive the second start: 02770 | 0004 gives the
    // expected 02774.
    fs::permissions(station / "output", fs::perms::others_read, fs::perm_options::add);
    // The second call finds every folder and file in place, so it neither copies over the used
    // first.mdb nor resets any mode.
    prepareStationFolder({program.path(), station}, templates);
    EXPECT_EQ(test::readBytes(station / "db" / "first.mdb"), "used since");
    EXPECT_EQ(folderModeOf(station / "output"), 02774u);

    // Under a narrower umask the folders are narrower too.
    ::umask(027);
    // Under umask 027 the same modes give 03770 & ~027 = 03750, 02770 & ~027 = 02750 and 0666 &
    // ~027 = 0640.
    const fs::path second = parent.path() / "second-station";
    prepareStationFolder({program.path(), second}, templates);
    EXPECT_EQ(folderModeOf(second), 03750u);
    EXPECT_EQ(folderModeOf(second / "output"), 02750u);
    EXPECT_EQ(folderModeOf(second / "db" / "first.mdb"), 0640u);
    ::umask(previousMask);
}

// Links planted where the first start copies a template: nothing is written through them.
TEST(StationFolder, TheTemplateCopyNeverWritesThroughALink) {
    test::TempFolder program;
    test::TempFolder station;
    test::TempFolder elsewhere;
    fs::create_directories(program.path() / "db");
    test::writeBytes(program.path() / "db" / "first.mdb", "template one");
    test::writeBytes(program.path() / "db" / "second.mdb", "template two");
    fs::create_directories(station.path() / "db");
    test::writeBytes(elsewhere.path() / "first", "not the station's");
    test::writeBytes(elsewhere.path() / "partial", "not the station's");
    // Links stand where first.mdb goes and at second.mdb.partial and second.mdb.new. A copy that
    // opened any of them for writing would change elsewhere/first or elsewhere/partial, or create
    // elsewhere/made.
    fs::create_symlink(elsewhere.path() / "first", station.path() / "db" / "first.mdb");
    fs::create_symlink(elsewhere.path() / "partial", station.path() / "db" / "second.mdb.partial");
    fs::create_symlink(elsewhere.path() / "made", station.path() / "db" / "second.mdb.new");

    prepareStationFolder({program.path(), station.path()}, {"db/first.mdb", "db/second.mdb"});

    // The link at first.mdb counts as an existing file, so it is neither replaced nor followed,
    // while second.mdb is still copied from its template.
    EXPECT_TRUE(fs::is_symlink(station.path() / "db" / "first.mdb")) << "a link is no missing file";
    EXPECT_EQ(test::readBytes(elsewhere.path() / "first"), "not the station's");
    EXPECT_EQ(test::readBytes(elsewhere.path() / "partial"), "not the station's");
    EXPECT_FALSE(fs::exists(elsewhere.path() / "made"));
    EXPECT_EQ(test::readBytes(station.path() / "db" / "second.mdb"), "template two");
}

TEST(StationFolder, OneFolderForBothCopiesNothing) {
    test::TempFolder folder;
    // A single path is passed where the two folders are expected. output/ is still made and no
    // db/first.mdb appears.
    prepareStationFolder(folder.path(), {"db/first.mdb"});
    EXPECT_TRUE(fs::is_directory(folder.path() / "output"));
    EXPECT_FALSE(fs::exists(folder.path() / "db" / "first.mdb"));
}

TEST(StationFolder, AStationFolderThatCannotBeMadeIsNamedInTheError) {
    test::TempFolder parent;
    test::writeBytes(parent.path() / "a-file", "");
    // The station lies below a regular file, so it cannot be created.
    const fs::path station = parent.path() / "a-file" / "station";
    // FAIL() is reached only if prepareStationFolder returns. A FileError whose message lacks the
    // station path fails the check inside the catch.
    try {
        prepareStationFolder({parent.path(), station}, {});
        FAIL() << "a station below a file was made";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(station.string()), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace vamo::platform
