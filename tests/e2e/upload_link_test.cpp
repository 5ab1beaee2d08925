// A group through the real station with uploading on and the stand-in upload program running: from the
// controller's breaks to the rows the upload program passes on.
#include "host/methods/method_catalogue.h"
#include "platform/ini_file.h"
#include "tests/e2e/station_run.h"

#include <fstream>

namespace vamo::host::testing {
namespace {

// A file that cannot be opened gives an empty list, so the size check fails instead of throwing.
std::vector<std::string> linesOf(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A plain substring test: JSON members may come in any order, but the exact "key":"value" spelling
// must match.
bool holds(const std::string& line, const std::string& member) {
    return line.find(member) != std::string::npos;
}

struct UploadLink : ::testing::Test, StationRun {};

TEST_F(UploadLink, AnAeratedBlockGroupReachesTheStandInUploadProgram) {
    std::filesystem::copy_file(UPLINK_PATH, station / "uplink"); // the program folder's
    // These values reappear in every sent line: D-17 as UserID, 第二检测站 as UName, F-001 as SBCCBH,
    // S-9 as SBBH, 压力机 as SBMC and 21 as HJWD.
    station.write("shangchuan/pz_set.ini", "[peizhi_set]\ndwid=D-17\ndwmc=第二检测站\nccbh=F-001\nsbbh=S-9\n"
                                           "sbmc=压力机\nhjwd=21\n");
    // The first load comes after 4 s, leaving time for the switch to the aerated block method.
    startController("30,32,40", "10", "4");
    ModalAnswerer answerer;
    startStation(methods::MethodId::AeratedBlockCompression);
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{}) << "the upload program was started";
    runUntilTheGroupIsEvaluated(90);

    const auto uploads = station / "shangchuan/sctemp.mdb";
    // Reopens sctemp.mdb on each call and lists end_flag/read_flag of every test_nu row by ID; the
    // wait below ends at three yes/yes rows or after 10 s.
    const auto readFlags = [&] {
        auto database = storage::Database::open(uploads.string(), std::string("zup"));
        storage::Query rows(database, "select * from test_nu order by ID");
        std::vector<std::string> flags;
        for (; !rows.eof(); rows.next()) {
            flags.push_back(rows.field("end_flag") + "/" + rows.field("read_flag"));
        }
        return flags;
    };
    ASSERT_TRUE(std::filesystem::exists(uploads));
    QElapsedTimer clock;
    clock.start();
    while (readFlags() != std::vector<std::string>(3, "yes/yes") && clock.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(readFlags(), std::vector<std::string>(3, "yes/yes"));

    const auto file = groupFileStartingWith("ZYJQ-");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(key(file, "已试验块数"), "3") << "every specimen went to the aerated block method";
    const std::string strength = key(file, "有效强度");
    // One sent line per specimen, in order, so SJBH of line i is i + 1.
    const auto lines = linesOf(station / "shangchuan/uplink-sent.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].substr(0, 400));
        EXPECT_TRUE(holds(lines[i], "\"SJBH\":\"" + std::to_string(i + 1) + "\""));
        for (const char* member :
             {"\"UserID\":\"D-17\"", "\"UName\":\"第二检测站\"", "\"SBCCBH\":\"F-001\"", "\"SBBH\":\"S-9\"",
              "\"SBMC\":\"压力机\"", "\"HJWD\":\"21\"", "\"SYMC\":\"蒸压加气砌块抗压\"",
              "\"Operator\":\"admin\"", "\"end_flag\":\"yes\""}) {
            EXPECT_TRUE(holds(lines[i], member)) << member;
        }
        // KYQDPJZ must carry the group file's stored valid strength, whatever it is.
        EXPECT_TRUE(holds(lines[i], "\"KYQDPJZ\":\"" + strength + "\"")) << strength;
        EXPECT_TRUE(holds(lines[i], "\"ACSData\":\"/9j/")) << "the chart as a JPEG file";
    }
    EXPECT_EQ(dialogs.errors(), std::vector<std::string>{});

    // After shutdown, Link_Flag in SC_Flag of pz_set.ini must turn to "0" within 5 s; a missing
    // value reads as "" and keeps the loop waiting.
    window->shutdown();
    clock.restart();
    while (platform::readIniValue(station / "shangchuan/pz_set.ini", "SC_Flag", "Link_Flag", "") != "0"
           && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(platform::readIniValue(station / "shangchuan/pz_set.ini", "SC_Flag", "Link_Flag", ""), "0");
}

} // namespace
} // namespace vamo::host::testing
