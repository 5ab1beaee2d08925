// The real loadsim binary on a pseudo-terminal, polled the way the host polls it.

#include "tests/tools/loadsim/binary_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace vamo::loadsim::test {
namespace {

using namespace std::chrono_literals;

// The host's poll types over ten ticks, repeating.
const std::vector<std::uint8_t> hostPollCycle{0, 0, 0, 1, 0, 0, 0, 0, 2, 0};

// One poll and the answer it got, kept in order so the analysis below can look at neighbouring
// exchanges.
struct Exchange {
    std::uint8_t pollType = 0;
    Measurement answer;
};

// Anything at the path, a dangling link included.
bool pathEntryExists(const std::filesystem::path& path) {
    // lstat does not follow the link, so a symlink whose target is gone still counts as present.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Lines come back without their newline characters. A file that cannot be opened gives an empty
// vector.
std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Starts loadsim and waits for its ready line, which it returns.
std::string startAndWaitReady(LoadsimProcess& process) {
    // When no line comes, a failure is recorded and an empty string is returned so the test can go
    // on. Any later check on the line's content then fails too.
    const auto ready = process.readLine(10s);
    if (!ready) {
        ADD_FAILURE() << "loadsim printed no ready line";
        return {};
    }
    return *ready;
}

// Takes the text between the first " (" and the last ")". For example, "loadsim: ready on /t/com1
// (/dev/pts/3)" gives "/dev/pts/3". If either marker is missing, or they are in the wrong order,
// the result is empty.
std::string slaveNameOf(const std::string& readyLine) {
    const auto open = readyLine.find(" (");
    const auto close = readyLine.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return {};
    }
    return readyLine.substr(open + 2, close - open - 2);
}

TEST(LoadsimBinary, PlaysOneSpecimenToTheHostPollSequenceAndEndsCleanly) {
    vamo::testing::TempFolder dir;
    std::filesystem::create_directory(dir.path() / "dev");
    const auto link = dir.path() / "dev" / "com1";
    const auto pollLog = dir.path() / "polls";
    // A single 20 kN specimen at 20 kN/s with no noise, so the force values below can be compared
    // exactly.
    LoadsimProcess process({"--link", link.string(), "--breaks", "20", "--rate", "20", "--pause", "1",
                            "--hold", "0.3", "--noise", "0", "--log-polls", pollLog.string()},
                           dir.path() / "stderr");

    const std::string ready = startAndWaitReady(process);
    // rfind with position 0 succeeds only at index 0, which makes this a starts-with check.
    ASSERT_EQ(ready.rfind("loadsim: ready on " + link.string() + " (/dev/pts/", 0), 0u) << ready;
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), slaveNameOf(ready));

    // Idle 1 s, loading 1 s to 20 kN, held for 0.3 s, the break within 1 s, then idle: polled
    // every 40 ms for a little longer than that.
    std::vector<Exchange> exchanges;
    {
        // The inner scope closes the line before the analysis and before the process is signalled.
        HostLine line(link);
        // Covers 1 s idle, 1 s loading, a 0.3 s hold and at most 1 s of break, about 3.3 s in all,
        // with some idle time to spare.
        const auto end = std::chrono::steady_clock::now() + 3600ms;
        for (std::size_t tick = 0; std::chrono::steady_clock::now() < end; ++tick) {
            // In each cycle of ten, ticks 3 and 8 send types 1 and 2, and every other tick sends
            // type 0.
            const std::uint8_t type = hostPollCycle[tick % hostPollCycle.size()];
            line.sendPoll(type);
            const auto answer = line.nextMeasurement(1s);
            ASSERT_TRUE(answer) << "no answer to poll " << tick;
            // Each answer must carry the type that was polled. That proves the answers arrive in
            // step with the polls.
            EXPECT_EQ(answer->type, type) << "poll " << tick;
            exchanges.push_back({type, *answer});
            std::this_thread::sleep_for(40ms);
        }
        // With no garbage option, any dropped byte would mean a malformed or partial frame.
        EXPECT_EQ(line.bytesDropped(), 0u) << "answers were not clean frames";
    }

    std::vector<std::int32_t> forces;
    std::vector<std::int32_t> peaks;
    for (const Exchange& exchange : exchanges) {
        // Type 2 answers are not sorted here; the neighbour check further down looks at them.
        if (exchange.pollType == 0) {
            forces.push_back(exchange.answer.hundredths);
        } else if (exchange.pollType == 1) {
            peaks.push_back(exchange.answer.hundredths);
        }
    }
    ASSERT_FALSE(forces.empty());
    EXPECT_EQ(forces.front(), 0) << "idle before the first specimen";
    const auto highest = std::max_element(forces.begin(), forces.end());
    // 20 kN is 2000 in hundredths. With the hold, at least one poll lands while the force sits at
    // its highest value.
    EXPECT_EQ(*highest, 2000) << "force rose to the break force and was held there";
    // Checks only the answers before the maximum. At 20 kN/s and polls at least 40 ms apart, steps
    // are about 80 hundredths, so some answer must fall between 0 and 1500.
    EXPECT_TRUE(std::any_of(forces.begin(), highest, [](std::int32_t f) { return f > 0 && f < 1500; }))
        << "a rise, not a jump";
    // The search starts at the maximum, so a 0 found here comes after the break, not before
    // loading.
    EXPECT_TRUE(std::find(highest, forces.end(), 0) != forces.end())
        << "force fell back to 0 after the break";
    EXPECT_EQ(forces.back(), 0) << "idle after the last specimen";

    EXPECT_EQ(*std::max_element(peaks.begin(), peaks.end()), 2000);
    // With only one specimen in --breaks, nothing loads again, so the last peak answer still shows
    // the break force.
    EXPECT_EQ(peaks.back(), 2000) << "the peak stays until the next specimen loads";

    // A speed answer between two force answers that both show a force rising inside the
    // loading range was given while loading; one between two zero forces while idle.
    int speedsWhileLoading = 0;
    int speedsWhileIdle = 0;
    // Type 2 sits at index 8 of the cycle, between two type 0 polls. So almost every speed answer
    // has force answers on both sides.
    for (std::size_t i = 1; i + 1 < exchanges.size(); ++i) {
        if (exchanges[i].pollType != 2 || exchanges[i - 1].pollType != 0 || exchanges[i + 1].pollType != 0) {
            continue;
        }
        const std::int32_t before = exchanges[i - 1].answer.hundredths;
        const std::int32_t after = exchanges[i + 1].answer.hundredths;
        // A force that rises between two answers and stays below 2000 places the speed answer in
        // the ramp. 2000 here is 20 kN/s in hundredths.
        if (before > 0 && after > before && after < 2000) {
            EXPECT_EQ(exchanges[i].answer.hundredths, 2000) << "speed while loading";
            ++speedsWhileLoading;
        } else if (before == 0 && after == 0) {
            EXPECT_EQ(exchanges[i].answer.hundredths, 0) << "speed while idle";
            ++speedsWhileIdle;
        }
    }
    EXPECT_GT(speedsWhileLoading, 0);
    EXPECT_GT(speedsWhileIdle, 0);

    // A clean shutdown must exit with 0 and remove the link.
    process.sendSignal(SIGTERM);
    EXPECT_EQ(process.waitForExit(10s), 0);
    EXPECT_FALSE(pathEntryExists(link)) << "the link is removed at the end";
    EXPECT_EQ(process.readRest(), "") << "nothing on standard output after the ready line";

    std::vector<std::string> expectedLog;
    for (const Exchange& exchange : exchanges) {
        expectedLog.push_back(std::to_string(exchange.pollType));
    }
    // Exact equality means loadsim logged each poll it received, one type per line, in the order
    // sent, and nothing else.
    EXPECT_EQ(fileLines(pollLog), expectedLog);
}

TEST(LoadsimBinary, AnswersSurviveGarbageSplittingAndReopeningTheLine) {
    vamo::testing::TempFolder dir;
    const auto link = dir.path() / "com1";
    // Garbage and split answers are randomised, so the seed fixes them. Repeat keeps specimens
    // loading for as long as the test polls.
    LoadsimProcess process({"--link", link.string(), "--breaks", "20", "--rate", "20", "--pause", "0.3",
                            "--repeat", "--noise", "0", "--garbage", "1", "--split", "--seed", "11"},
                           dir.path() / "stderr");
    startAndWaitReady(process);

    constexpr std::size_t pollsPerOpening = 20;
    for (int opening = 0; opening < 2; ++opening) {
        // Each opening gets a fresh HostLine with an empty buffer and zeroed counters. This checks
        // that loadsim still answers after the host closes and reopens the line.
        HostLine line(link);
        for (std::size_t tick = 0; tick < pollsPerOpening; ++tick) {
            const std::uint8_t type = hostPollCycle[tick % hostPollCycle.size()];
            line.sendPoll(type);
            const auto answer = line.nextMeasurement(1s);
            ASSERT_TRUE(answer) << "opening " << opening << ", poll " << tick;
            EXPECT_EQ(answer->type, type);
            EXPECT_GE(answer->hundredths, 0);
            EXPECT_LE(answer->hundredths, 2000);
        }
        // Every answer came with 1 to 8 garbage bytes in front of it.
        EXPECT_GE(line.bytesDropped(), pollsPerOpening);
        // With 20 polls, 1 to 8 garbage bytes each gives between 20 and 160 dropped bytes.
        EXPECT_LE(line.bytesDropped(), 8 * pollsPerOpening);
        // Every byte received was either dropped or part of an 11-byte frame, so nothing partial
        // is left over. For example, 20 frames and 35 dropped bytes make 255.
        EXPECT_EQ(line.bytesReceived(), line.bytesDropped() + 11 * pollsPerOpening);
    }

    // SIGINT must end the run as cleanly as SIGTERM.
    process.sendSignal(SIGINT);
    EXPECT_EQ(process.waitForExit(10s), 0);
    EXPECT_FALSE(pathEntryExists(link));
}

TEST(LoadsimBinary, FallsSilentAfterTheGivenTimeButStillLogsPolls) {
    vamo::testing::TempFolder dir;
    const auto link = dir.path() / "com1";
    const auto pollLog = dir.path() / "polls";
    LoadsimProcess process(
        {"--link", link.string(), "--silence-after", "0.5", "--noise", "0", "--log-polls", pollLog.string()},
        dir.path() / "stderr");
    startAndWaitReady(process);

    HostLine line(link);
    line.sendPoll(0);
    EXPECT_TRUE(line.nextMeasurement(1s)) << "answers before the silence";
    // Sleeping past the 0.5 s given to --silence-after, counted from the first answer, puts the
    // next polls inside the silence.
    std::this_thread::sleep_for(600ms);
    for (std::uint8_t type : {0, 1, 2}) {
        line.sendPoll(type);
        EXPECT_FALSE(line.nextMeasurement(300ms)) << "answered type " << int{type} << " after the silence";
    }

    process.sendSignal(SIGTERM);
    EXPECT_EQ(process.waitForExit(10s), 0);
    // The first poll, answered, plus the three unanswered ones: logging goes on during the
    // silence.
    EXPECT_EQ(fileLines(pollLog), (std::vector<std::string>{"0", "0", "1", "2"}));
}

TEST(LoadsimBinary, UnknownPollTypesGetNoAnswer) {
    vamo::testing::TempFolder dir;
    const auto link = dir.path() / "com1";
    LoadsimProcess process({"--link", link.string(), "--noise", "0"}, dir.path() / "stderr");
    startAndWaitReady(process);

    HostLine line(link);
    // The unknown types go out back to back with no waiting in between. If any of them got an
    // answer, it would arrive before the answer to type 2.
    for (std::uint8_t type : {3, 4, 0xFF}) {
        line.sendPoll(type);
    }
    line.sendPoll(2);
    const auto answer = line.nextMeasurement(1s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type, 2) << "the first answer is the one to the known type";
    // No dropped bytes means loadsim sent nothing at all for the unknown types, not even a stray
    // fragment.
    EXPECT_EQ(line.bytesDropped(), 0u);
}

TEST(LoadsimBinary, ReplacesAStaleLinkButRefusesAnyOtherFile) {
    vamo::testing::TempFolder dir;
    const auto staleLink = dir.path() / "com1";
    // A symlink to a target that does not exist stands in for a link left behind by an earlier
    // run.
    std::filesystem::create_symlink("/dev/pts/does-not-exist", staleLink);
    {
        LoadsimProcess process({"--link", staleLink.string()}, dir.path() / "stderr");
        const std::string ready = startAndWaitReady(process);
        // The stale link now points to the pseudo-terminal named in the ready line.
        EXPECT_EQ(std::filesystem::read_symlink(staleLink).string(), slaveNameOf(ready));
        process.sendSignal(SIGTERM);
        EXPECT_EQ(process.waitForExit(10s), 0);
        EXPECT_FALSE(pathEntryExists(staleLink));
    }

    const auto regularFile = dir.path() / "com2";
    std::ofstream(regularFile) << "keep me";
    const FinishedRun run = runLoadsim({"--link", regularFile.string()}, dir);
    // Exit status 1 here is separate from the 2 used for bad command lines.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardOutput, "") << "no ready line";
    EXPECT_NE(run.standardError.find(regularFile.string()), std::string::npos) << run.standardError;
    // The refusal must leave the file as it was: still a regular file, with its content unchanged.
    EXPECT_FALSE(std::filesystem::is_symlink(regularFile));
    EXPECT_EQ(fileLines(regularFile), (std::vector<std::string>{"keep me"}));
}

TEST(LoadsimBinary, HelpDocumentsEveryOption) {
    vamo::testing::TempFolder dir;
    const FinishedRun run = runLoadsim({"--help"}, dir);
    EXPECT_EQ(run.exitStatus, 0);
    // A plain substring search, so each option name just has to appear somewhere in the help text.
    for (const char* option :
         {"--link", "--device", "--breaks", "--rate", "--pause", "--start-delay", "--repeat", "--noise",
          "--seed", "--garbage", "--split", "--silence-after", "--log-polls", "--help"}) {
        EXPECT_NE(run.standardOutput.find(option), std::string::npos) << option;
    }
}

TEST(LoadsimBinary, BadCommandLinesExitWithStatusTwoAndSayWhy) {
    struct Case {
        std::vector<std::string> arguments;
        std::string mentioned; // a piece of the message
    };
    // The parser's cases in detail are tested on the library; here one of each kind.
    const std::vector<Case> cases{
        {{"--link", "x", "--bogus"}, "--bogus"},
        {{"--link", "x", "--rate", "fast"}, "--rate"},
        {{"--link", "x", "--breaks", "20,,30"}, "--breaks"},
        {{"--breaks", "20"}, "--link"},
        {{"--link", "x", "--device", "y"}, "--device"},
    };
    vamo::testing::TempFolder dir;
    for (const Case& c : cases) {
        const FinishedRun run = runLoadsim(c.arguments, dir);
        // The last argument serves only as a label, so a failing case can be told apart in the
        // output.
        EXPECT_EQ(run.exitStatus, 2) << c.arguments.back();
        EXPECT_EQ(run.standardOutput, "") << c.arguments.back();
        // Only a piece of the message is checked, so the wording can change as long as it names
        // the cause.
        EXPECT_NE(run.standardError.find(c.mentioned), std::string::npos) << run.standardError;
    }
}

} // namespace
} // namespace vamo::loadsim::test
