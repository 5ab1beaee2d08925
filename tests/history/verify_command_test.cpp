// vamodesk --verify [--code CODE] as the command sees its arguments: lines, summary, exit status.
#include "history/station_check.h"
#include "history/verify_command.h"
#include "tests/history/history_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vamo::history {
namespace {

using testing::HistoryStation;

// Holds one command run: its exit status and everything it wrote to each stream, so a test can
// compare whole texts.
struct CommandRun {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs the command on the station folder with string streams in place of the console, so its
// output comes back instead of being printed.
CommandRun runVerify(const HistoryStation& station, const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = runVerifyCommand(arguments, station.folder(), out, err);
    return {status, out.str(), err.str()};
}

TEST(VerifyCommand, PrintsTheFindingsAndTheSummaryLastAndExitsByThem) {
    HistoryStation station;
    station.recordGroup("SNKY-1$28.mdb", 2);
    EXPECT_TRUE(isVerifyCommand({"--station", "x", "--verify"}));
    EXPECT_FALSE(isVerifyCommand({"--report", "x"}));

    CommandRun intact = runVerify(station, {"--verify"});
    EXPECT_EQ(intact.status, 0);
    // A group recorded with two specimens counts as three history entries. When nothing is found,
    // the summary is the only line and the status is 0.
    EXPECT_EQ(intact.out, "history: 3 entries, 1 groups: intact\n");

    // Changes the peak result (峰值) inside the group file without going through the program, so its
    // content no longer matches what the history recorded.
    station.editOutside("SNKY-1$28.mdb", "update result1 set str='1.00' where result_name='峰值'");
    CommandRun changed = runVerify(station, {"--verify"});
    // A finding gives status 1. Each finding gets a line naming the file, the specimen and the
    // entry that last recorded it, and the summary still comes last.
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.out,
              "SNKY-1$28.mdb: changed outside the program (specimen 1), last recorded by entry 3\n"
              "history: 3 entries, 1 groups: NOT intact: 1 files changed outside the program\n");
}

TEST(VerifyCommand, ACheckCodeNamesItsGroupAndWhetherItsRecordMatches) {
    HistoryStation station;
    station.recordGroup("SNKY-1$28.mdb", 1);
    // The check code is derived from the hash of the group file's content, so the test asks for a
    // code the station really has.
    const std::string code = checkCode(groupContentHash(station.file("SNKY-1$28.mdb")));
    CommandRun found = runVerify(station, {"--verify", "--code", code});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("SNKY-1$28.mdb: check code " + code), std::string::npos) << found.out;
    // The code is also accepted as --code=VALUE and cut to its first 8 characters, which matches
    // as a prefix.
    EXPECT_EQ(runVerify(station, {"--verify", "--code=" + code.substr(0, 8)}).status, 0);
    // A well-formed code that no group has gives status 1 and that single line.
    CommandRun none = runVerify(station, {"--verify", "--code", "abcdef0123456789"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "check code abcdef0123456789: no group of this station has it\n");
}

TEST(VerifyCommand, WrongArgumentsAreUsageErrors) {
    HistoryStation station;
    // Each of these is a usage error: --code with no value, a 7-character code, a code with the
    // letters x, y and z, --code given twice, and an option the command does not take.
    const std::vector<std::vector<std::string>> wrong{
        {"--verify", "--code"},
        {"--verify", "--code", "1234567"},
        {"--verify", "--code", "xyz12345"},
        {"--verify", "--code", "12345678", "--code", "12345678"},
        {"--verify", "--pdf", "x.pdf"},
    };
    for (const auto& arguments : wrong) {
        const CommandRun run = runVerify(station, arguments);
        // Usage errors exit with 2, apart from the 1 used for findings. The usage text goes only
        // to the error stream, and the last argument identifies the failing case.
        EXPECT_EQ(run.status, 2) << arguments.back();
        EXPECT_NE(run.err.find("usage: vamodesk --verify"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

} // namespace
} // namespace vamo::history
