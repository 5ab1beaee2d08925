// The texts the lab database is written and read with, without a server: stored dates and numbers as the
// lab keeps them, PostgreSQL array and bytea literals, the target a connection string names, and the
// station's setting that names the lab database.

#include "lab/group_content.h"
#include "lab/lab_setting.h"
#include "lab/pg.h"
#include "platform/ini_file.h"
#include "tests/support/temp_station.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vamo::lab {
namespace {

TEST(LabTexts, AStoredTestDateIsAnIsoDateOnlyWhenItIsACalendarDay) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"20240315", "2024-03-15"}, {"20240229", "2024-02-29"}, {"20230229", ""}, {"20241301", ""},
        {"20240400", ""},           {"00000101", ""},           {"2024031", ""},  {"202403150", ""},
        {"2024-3-15", ""},          {"2024a315", ""},           {"+2024031", ""}, {"", ""},
        {"00010101", "0001-01-01"}, {"2024 3 1", ""},           {"2024+3+1", ""}, {"-2024031", ""},
        {"２０２４0312", ""},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(isoDate(stored), expected) << stored;
    }
}

TEST(LabTexts, ANumberTextIsKeptTrimmedOrDropped) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"31.5", "31.5"}, {" 30 ", "30"}, {"-2", "-2"},     {"", ""},       {"  ", ""},
        {"无效", ""},     {"30kN", ""},   {"-0.5", "-0.5"}, {"1e3", "1e3"}, {"*25.30", ""},
        {"inf", ""},      {"nan", ""},    {"3,5", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(numberText(text), expected) << text;
    }
}

TEST(LabTexts, EveryTextComesBackFromItsArrayLiteral) {
    const std::vector<std::string> values{"",    "a",    "a,b",       R"(say "so")", R"(back\slash)",
                                          "{x}", "NULL", "空格 中文", " lead",       "trail "};
    const std::string literal = textArray(values);
    EXPECT_EQ(parseTextArray(literal), values) << literal;
    EXPECT_EQ(textArray({}), "{}");
    EXPECT_TRUE(parseTextArray("{}").empty());
}

TEST(LabTexts, ArraysAsTheServerPrintsThemAreRead) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"{1.5,2,NULL}", {"1.5", "2", ""}},
        {R"({"a b","NULL",c})", {"a b", "NULL", "c"}},
        {R"({"x\"y","z\\w"})", {"x\"y", "z\\w"}},
        {"{}", {}},
        {"", {}},
        {"1,2", {}},
    };
    for (const auto& [array, expected] : cases) {
        EXPECT_EQ(parseTextArray(array), expected) << array;
    }
}

TEST(LabTexts, BytesAreWrittenAsHexBytea) {
    EXPECT_EQ(byteaHex(std::string("\x00\xff\x10", 3)), "\\x00ff10");
    EXPECT_EQ(byteaHex(""), "\\x");
}

TEST(LabTexts, TheTargetOfAConnectionStringNeverShowsItsPassword) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"host=labserver port=5433 dbname=lab user=station password=secret",
         "lab database lab on labserver:5433 as station"},
        {"postgresql://station:secret@labserver:5433/lab", "lab database lab on labserver:5433 as station"},
        {"dbname=lab", "lab database lab on the local socket"},
        {"", "lab database (default) on the local socket"},
    };
    for (const auto& [connection, expected] : cases) {
        EXPECT_EQ(describeTarget(connection), expected) << connection;
    }
    const std::string broken = describeTarget("host=labserver password='secret");
    EXPECT_NE(broken.find("connection string not understood"), std::string::npos) << broken;
    EXPECT_EQ(broken.find("secret"), std::string::npos) << broken;
}

TEST(LabSetting, TheStationsSettingNamesTheDatabaseAndIsWrittenBesideTheOtherSettings) {
    testing::TempStation station;
    EXPECT_EQ(labDatabaseSetting(station.folder()), "");
    station.write("sys_set.ini", "[other]\nkey=5\n");
    EXPECT_EQ(labDatabaseSetting(station.folder()), "");

    saveLabDatabaseSetting(station.folder(), "host=labserver dbname=lab user=station");
    EXPECT_EQ(labDatabaseSetting(station.folder()), "host=labserver dbname=lab user=station");
    EXPECT_EQ(platform::readIniValue(stationSettingsFile(station.folder()), "other", "key", ""), "5");
    EXPECT_EQ(stationSettingsFile(station.folder()), station.folder() / "sys_set.ini");
}

} // namespace
} // namespace vamo::lab
