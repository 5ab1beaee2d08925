// The stand-in upload program: its JSON lines, its options, the transfer of the finished rows, its flags
// beside the station's, and the real binary with its flags while the station writes.
#include "host/app/core/server_link.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "plugin/frame/normal_database.h"
#include "plugin/frame/upload_record.h"
#include "storage/query.h"
#include "storage/transaction.h"
#include "tests/support/temp_station.h"
#include "tests/tools/tool_process.h"
#include "tools/uplink/json_line.h"
#include "tools/uplink/options.h"
#include "tools/uplink/station_flags.h"
#include "tools/uplink/transfer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vamo::uplink {
namespace {

using namespace std::chrono_literals;
using tools::test::ToolProcess;

TEST(UplinkJson, StringsAndBase64) {
    const std::vector<std::pair<std::string, std::string>> strings{
        {"", "\"\""},
        {"A'1", "\"A'1\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"a\nb\tc\r", "\"a\\nb\\tc\\r\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"单位名称", "\"单位名称\""},
    };
    for (const auto& [text, literal] : strings) {
        EXPECT_EQ(jsonString(text), literal);
    }
    // base64 pads to a multiple of four characters: one byte gives two '=', two bytes give one,
    // three give none. The three-byte case checks high bytes and an embedded zero byte.
    const std::vector<std::pair<std::string, std::string>> encoded{
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xFF\xD8\x00", 3), "/9gA"},
    };
    for (const auto& [bytes, text] : encoded) {
        EXPECT_EQ(base64(bytes), text);
    }
    // jsonObject writes each value as given, so "3" becomes the number 3, and a string value must
    // already be quoted by jsonString. Keys keep their order.
    EXPECT_EQ(jsonObject({{"ID", "3"}, {"SYBH", jsonString("A")}}), "{\"ID\":3,\"SYBH\":\"A\"}");
}

TEST(UplinkOptions, DefaultsValuesAndMistakes) {
    const Options defaults = parseOptions({});
    EXPECT_FALSE(defaults.folder);
    EXPECT_FALSE(defaults.output);
    EXPECT_EQ(defaults.intervalMs, 500);
    EXPECT_FALSE(defaults.once);
    const Options given =
        parseOptions({"--folder", "/s/shangchuan", "--output", "o.jsonl", "--interval", "10", "--once"});
    EXPECT_EQ(given.folder, std::filesystem::path("/s/shangchuan"));
    EXPECT_EQ(given.output, std::filesystem::path("o.jsonl"));
    EXPECT_EQ(given.intervalMs, 10);
    EXPECT_TRUE(given.once);
    // Each of these command lines must throw UsageError: an interval of 9 where 10 is accepted, an
    // interval with a unit, an option lacking its value, and an unknown option. front() names the
    // failing case.
    for (const auto& wrong : std::vector<std::vector<std::string_view>>{
             {"--interval", "9"}, {"--interval", "1s"}, {"--interval"}, {"--folder"}, {"--fast"}}) {
        EXPECT_THROW(parseOptions(wrong), UsageError) << wrong.front();
    }
}

// An upload folder with sctemp.mdb made as the plug-ins make it.
struct UploadFolder : ::testing::Test {
    testing::TempStation station;
    std::filesystem::path folder = station / "shangchuan";
    std::filesystem::path database = folder / "sctemp.mdb";
    std::filesystem::path output = folder / "sent.jsonl";

    // The first call in a test creates db/temp_normal1.mdb under the station before
    // openNormalDatabase opens the upload database with the upload table; later calls find it and
    // skip the creation.
    storage::Database uploads() {
        if (!std::filesystem::exists(station / "db/temp_normal1.mdb")) {
            storage::Database::create((station / "db/temp_normal1.mdb").string(), std::string("zup"));
        }
        return plugin::openNormalDatabase(station.folder(), database, plugin::createUploadTable());
    }
    void addRow(storage::Database& db, const std::string& number, const std::string& specimen,
                const std::string& endFlag, const std::string& readFlag, const std::string& image = "") {
        // A query that matches no rows serves only to append one row. ID is left to the database,
        // and the tests expect 1, 2, 3 and so on in the order rows are added.
        storage::Query table(db, "select * from test_nu where 1=0");
        table.append();
        table.set("SYBH", number);
        table.set("SJBH", specimen);
        table.set("end_flag", endFlag);
        table.set("read_flag", readFlag);
        table.setBlob("ACSData", image);
        table.post();
    }
    std::vector<std::string> column(const std::string& name) {
        // Opens a fresh connection on each call and orders rows by ID, so the values line up with
        // the order in which addRow added them.
        auto db = storage::Database::open(database.string(), std::string("zup"));
        storage::Query query(db, "select * from test_nu order by ID");
        std::vector<std::string> values;
        for (; !query.eof(); query.next()) {
            values.push_back(query.field(name));
        }
        return values;
    }
    std::vector<std::string> sentLines() const {
        // A missing output file gives an empty vector, since the stream fails at once.
        std::vector<std::string> lines;
        std::ifstream in(output);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    std::string flag(const char* key) const {
        // "(none)" tells a missing key apart from one set to "0".
        return platform::readIniValue(folder / "pz_set.ini", "SC_Flag", key, "(none)");
    }
};

TEST_F(UploadFolder, OnlyFinishedUnreadRowsArePassedOnAndMarkedRead) {
    // Called before uploads(), so the database does not exist yet; the transfer must send nothing
    // and create no output file.
    EXPECT_EQ(transferFinishedRows(database, output), 0) << "no database yet";
    EXPECT_FALSE(std::filesystem::exists(output));
    {
        auto db = uploads();
        // Only A1 and the last row are both finished and unread: A2 has end_flag no and A0 has
        // read_flag yes. So two lines follow, with IDs 1 and 4, and the read flags become yes, no,
        // yes, yes.
        addRow(db, "A1", "1", "yes", "no", std::string("\xFF\xD8\x00", 3));
        addRow(db, "A2", "1", "no", "no");
        addRow(db, "A0", "1", "yes", "yes");
        // A quote and a newline in the number check that it reaches the line escaped as JSON.
        addRow(db, "B'1\n", "2", "yes", "no");
    }
    EXPECT_EQ(transferFinishedRows(database, output), 2);
    const auto lines = sentLines();
    ASSERT_EQ(lines.size(), 2u);
    // rfind at position 0 is a prefix test: the line must start with the ID as a bare number,
    // followed by these fields in this order.
    EXPECT_EQ(lines[0].rfind("{\"ID\":1,\"UserID\":\"单位ID\",\"UName\":\"单位名称\",\"SYBH\":\"A1\",", 0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find("\"ACSData\":\"/9gA\""), std::string::npos);
    EXPECT_NE(lines[0].find("\"SCCC\":\"100*100*100\""), std::string::npos) << "defaults go too";
    EXPECT_NE(lines[1].find("\"ID\":4,"), std::string::npos);
    EXPECT_NE(lines[1].find("\"SYBH\":\"B'1\\n\""), std::string::npos);
    EXPECT_EQ(column("read_flag"), (std::vector<std::string>{"yes", "no", "yes", "yes"}));

    // A second pass finds no finished unread row and appends nothing.
    EXPECT_EQ(transferFinishedRows(database, output), 0);
    EXPECT_EQ(sentLines().size(), 2u);
}

TEST_F(UploadFolder, AnOutputThatCannotBeWrittenMarksNothingRead) {
    {
        auto db = uploads();
        addRow(db, "A1", "1", "yes", "no");
    }
    // A directory where the output file should be makes the write fail. The transfer must throw
    // with read_flag still no, so the row is sent on a later pass.
    std::filesystem::create_directory(output);
    EXPECT_THROW(transferFinishedRows(database, output), std::runtime_error);
    EXPECT_EQ(column("read_flag"), std::vector<std::string>{"no"});
}

// One side's writes of its own flag, alternating "1" and "0", while the other side writes its own.
// Before each write the file is read whole: it must hold every section (never empty or torn) and this
// side's last value (never undone by the other side). Returns how many reads failed that check.
int writeFlagsCheckingEachRead(const std::filesystem::path& file, const char* key, int writes,
                               const std::function<void(const char*)>& write) {
    int failedReads = 0;
    // Starts at "0", the value both keys hold in the file the test writes first.
    std::string last = "0";
    for (int i = 0; i < writes; ++i) {
        const auto content = platform::readFileIfExists(file);
        const bool whole = content && content->find("[peizhi_set]\r\ndwmc=实验室\r\n") != std::string::npos;
        if (!whole || platform::readIniValue(file, "SC_Flag", key, "") != last) {
            ++failedReads;
        }
        // Iteration 0 writes "1", iteration 1 writes "0", and so on. With an even count the last
        // value written is "0", which the final file check expects.
        last = i % 2 == 0 ? "1" : "0";
        write(last.c_str());
    }
    return failedReads;
}

TEST_F(UploadFolder, TheStationAndTheUploadProgramNeverUndoEachOthersFlags) {
    // The station (End_Flag, 用户配置) in this process, the upload program (Link_Flag) in a child.
    station.write("shangchuan/pz_set.ini", "; station\r\n[SC_Flag]\r\nEnd_Flag=0\r\nLink_Flag=0\r\n"
                                           "[peizhi_set]\r\ndwmc=实验室\r\n");
    const auto file = folder / "pz_set.ini";
    constexpr int writes = 300;
    // Forked before the station's loop starts, so both sides write the file at the same time.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports by exit status: 0 when every read passed, 1 when any failed, 255 on an
    // exception. _exit ends it without unwinding or running exit handlers, leaving the fixture and
    // the test result to the parent.
    if (child == 0) {
        int failedReads = 0;
        try {
            failedReads = writeFlagsCheckingEachRead(
                file, "Link_Flag", writes, [&](const char* value) { writeLinkFlag(folder, value); });
        } catch (...) {
            ::_exit(255);
        }
        ::_exit(failedReads > 0 ? 1 : 0);
    }
    // The unit name equals the dwmc value already in the file, so saving the configuration keeps
    // the line that each read looks for.
    host::StationConfiguration identity = host::stationConfigurationDefaults;
    identity.unitName = "实验室";
    const int stationFailedReads =
        writeFlagsCheckingEachRead(file, "End_Flag", writes, [&](const char* value) {
            host::writeEndFlag(station.folder(), value);
            // On each "1", the station also saves its configuration, rewriting the other section
            // while the child writes its own flag.
            if (value == std::string("1")) {
                host::saveStationConfiguration(station.folder(), identity);
            }
        });
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the upload program's Link_Flag was undone or a read was torn";
    EXPECT_EQ(stationFailedReads, 0) << "the station's End_Flag was undone or a read was torn";

    // Each key holds its last written value; the format is the one the file had.
    EXPECT_EQ(station.read("shangchuan/pz_set.ini"),
              "; station\r\n[SC_Flag]\r\nEnd_Flag=0\r\nLink_Flag=0\r\n[peizhi_set]\r\ndwmc=实验室\r\n"
              "dwid=1\r\nccbh=无\r\nsbbh=无\r\nsbmc=无\r\nhjwd=无\r\n");
    // The lock file must remain next to the ini file after all the writes.
    EXPECT_TRUE(std::filesystem::exists(folder / "pz_set.ini.lock"));
}

// The binary on the folder, as the station starts it (its output beside it), or with options.
struct RunningUplink : UploadFolder {
    std::unique_ptr<ToolProcess> start(std::vector<std::string> arguments = {}) {
        // The folder and output options go first, so any options given by the test follow them.
        arguments.insert(arguments.begin(), {"--folder", folder.string(), "--output", output.string()});
        auto process = std::make_unique<ToolProcess>(UPLINK_PATH, arguments, station / "uplink.err");
        // Waiting for the serving line means the program has finished starting before the test
        // looks at its flag and pid file.
        const auto line = process->readLine(5s);
        EXPECT_TRUE(line && line->rfind("uplink: serving", 0) == 0) << line.value_or("(nothing)");
        return process;
    }
    // Tests the condition at least once and then every 10 ms. Returns true as soon as it holds,
    // and false once the timeout has passed.
    template <typename Condition>
    static bool waitFor(Condition condition, std::chrono::milliseconds timeout = 5s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
};

TEST_F(RunningUplink, SetsTheLinkFlagWhileItRunsAndEndsWithTheStation) {
    station.write("shangchuan/pz_set.ini", "; station\r\n[SC_Flag]\r\nEnd_Flag=1\r\nLink_Flag=0\r\n"
                                           "[peizhi_set]\r\ndwmc=实验室\r\n");
    auto uplink = start({"--interval", "50"});
    EXPECT_EQ(flag("Link_Flag"), "1");
    EXPECT_TRUE(std::filesystem::exists(folder / "uplink.pid"));

    // A second one on the same folder gives way.
    ToolProcess second(UPLINK_PATH, {"--folder", folder.string()}, station / "second.err");
    // A second process on the same folder must end with status 3 and leave the running one's
    // Link_Flag at 1.
    EXPECT_EQ(second.waitForExit(5s), 3);
    EXPECT_EQ(flag("Link_Flag"), "1");

    // The station ends: its rows finished at the last moment still go.
    {
        // A row finished just before End_Flag goes to 0 must still be sent. After that: one line,
        // exit status 0, Link_Flag back to 0, the pid file gone, and the ini text exactly as the
        // test wrote it.
        auto db = uploads();
        addRow(db, "A1", "1", "yes", "no");
    }
    platform::writeIniValue(folder / "pz_set.ini", "SC_Flag", "End_Flag", "0");
    EXPECT_EQ(uplink->waitForExit(5s), 0);
    EXPECT_EQ(flag("Link_Flag"), "0");
    EXPECT_FALSE(std::filesystem::exists(folder / "uplink.pid"));
    EXPECT_EQ(sentLines().size(), 1u);
    EXPECT_EQ(station.read("shangchuan/pz_set.ini"), "; station\r\n[SC_Flag]\r\nEnd_Flag=0\r\nLink_Flag=0\r\n"
                                                     "[peizhi_set]\r\ndwmc=实验室\r\n");

    // With End_Flag back at 1, a new run ended by SIGTERM must exit with status 0 and clear
    // Link_Flag.
    platform::writeIniValue(folder / "pz_set.ini", "SC_Flag", "End_Flag", "1");
    uplink = start();
    uplink->sendSignal(SIGTERM);
    EXPECT_EQ(uplink->waitForExit(5s), 0);
    EXPECT_EQ(flag("Link_Flag"), "0");
}

TEST_F(RunningUplink, TheStationsWritesNeverFailWhileItReads) {
    auto db = uploads();
    auto uplink = start({"--interval", "10"});
    constexpr int groups = 40;
    // Each group is written in one transaction with a 20000-byte blob while the program reads
    // every 10 ms. ASSERT_NO_THROW fails the test on the first station write that throws.
    for (int group = 1; group <= groups; ++group) {
        const std::string number = "G" + std::to_string(group);
        // As the plug-ins write: the unfinished row replaced, the new row, the group finished, at once.
        ASSERT_NO_THROW({
            storage::Transaction transaction(db);
            db.execute("delete from test_nu where SYBH=" + storage::quoted(number) + " and end_flag='no'");
            addRow(db, number, "1", "no", "no", std::string(20000, 'j'));
            db.execute("update test_nu set end_flag='yes' where SYBH=" + storage::quoted(number));
            transaction.commit();
        }) << number;
    }
    // The lines are on disk before the rows are marked read; both once the uplink has committed.
    const std::vector<std::string> allRead(groups, "yes");
    // The program's standard error file is shown when the rows are not all marked read in time.
    EXPECT_TRUE(waitFor([&] { return column("read_flag") == allRead; })) << station.read("uplink.err");
    EXPECT_EQ(sentLines().size(), static_cast<std::size_t>(groups));
    uplink->sendSignal(SIGTERM);
    EXPECT_EQ(uplink->waitForExit(5s), 0);
    // After SIGTERM the line count is unchanged, so no row went out twice.
    EXPECT_EQ(sentLines().size(), static_cast<std::size_t>(groups)) << "each row once";
}

TEST(UplinkBinary, HelpAndABadCommandLine) {
    testing::TempStation station;
    ToolProcess help(UPLINK_PATH, {"--help"}, station / "help.err");
    ASSERT_EQ(help.waitForExit(5s), 0);
    // The help text is read after the exit; readRest returns what the pipe still holds.
    const std::string text = help.readRest();
    EXPECT_NE(text.find("stand-in"), std::string::npos);
    EXPECT_NE(text.find("--interval"), std::string::npos);
    ToolProcess wrong(UPLINK_PATH, {"--fast"}, station / "wrong.err");
    // An unknown option must end the program with status 2.
    EXPECT_EQ(wrong.waitForExit(5s), 2);
}

} // namespace
} // namespace vamo::uplink
