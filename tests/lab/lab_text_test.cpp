// The texts the lab database is written and read with, without a server: stored dates and numbers as the
// lab keeps them, PostgreSQL array and bytea literals, the target a connection string names, the settings
// a connection may not use, and the station's settings that name the lab database.

#include "lab/connection_setting.h"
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

TEST(LabTexts, TheTargetOfAConnectionStringShowsItsDatabaseAndHostOnly) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"host=labserver port=5433 dbname=lab user=station password=secret",
         "lab database lab on labserver:5433"},
        {"postgresql://station:secret@labserver:5433/lab", "lab database lab on labserver:5433"},
        {"dbname=lab", "lab database lab on the local socket"},
        {"service=lab", "lab database of service lab"},
        {"", "lab database (default) on the local socket"},
    };
    for (const auto& [connection, expected] : cases) {
        EXPECT_EQ(describeTarget(connection), expected) << connection;
    }
    // libpq's own reason for a setting it does not understand may quote the setting: it is not shown.
    for (const std::string broken : {"host=labserver password='secret", "host=labserver password=secret oops",
                                     "postgresql://station:secret@[labserver/lab"}) {
        const std::string described = describeTarget(broken);
        EXPECT_NE(described.find("not understood"), std::string::npos) << described;
        EXPECT_EQ(described.find("secret"), std::string::npos) << described;
    }
}

// The message of the LabSettingRefused that checkConnectionSetting throws; "" when it accepts.
std::string refusal(const std::string& setting) {
    try {
        checkConnectionSetting(setting);
    } catch (const LabSettingRefused& refused) {
        return refused.what();
    }
    return "";
}

TEST(LabConnectionSetting, APasswordAWeakTlsSettingOrAnOpenPassfileIsRefusedWithWhatToDo) {
    testing::TempStation station;
    station.write("own.pgpass", "*:*:lab:north:x\n");
    std::filesystem::permissions(station / "own.pgpass",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    station.write("open.pgpass", "*:*:lab:north:x\n");
    std::filesystem::permissions(station / "open.pgpass", std::filesystem::perms::owner_read
                                                              | std::filesystem::perms::owner_write
                                                              | std::filesystem::perms::group_read
                                                              | std::filesystem::perms::others_read);
    const std::string tls = " sslmode=verify-full sslrootcert=/etc/vamodesk/lab-ca.crt";
    struct Case {
        std::string setting;
        const char* refusedWith; // "" when accepted
    };
    const std::vector<Case> cases{
        {"host=labserver dbname=lab user=north" + tls, ""},
        {"host=labserver dbname=lab user=north passfile='" + (station / "own.pgpass").string() + "'" + tls,
         ""},
        {"service=lab", ""},
        {"service=lab sslmode=verify-full", ""},
        {"host=/run/postgresql dbname=lab", ""},
        {"host=/run/postgresql dbname=lab sslmode=disable", ""},
        {"dbname=lab", ""},
        {"postgresql://north@labserver/lab?sslmode=verify-full", ""},
        {"host=labserver dbname=lab user=north password=secret" + tls, "passfile"},
        {"postgresql://north:secret@labserver/lab?sslmode=verify-full", "passfile"},
        {"host=labserver dbname=lab", "no sslmode"},
        {"hostaddr=10.0.0.5 dbname=lab", "no sslmode"},
        {"host=/run/postgresql,labserver dbname=lab", "no sslmode"},
        {"host=labserver dbname=lab sslmode=disable", "sslmode=disable"},
        {"host=labserver dbname=lab sslmode=allow", "sslmode=allow"},
        {"host=labserver dbname=lab sslmode=prefer", "sslmode=prefer"},
        {"host=labserver dbname=lab sslmode=require", "sslmode=require"},
        {"host=labserver dbname=lab sslmode=verify-ca", "sslmode=verify-ca"},
        {"service=lab sslmode=require", "sslmode=require"},
        {"host=labserver dbname=lab passfile='" + (station / "open.pgpass").string() + "'" + tls,
         "chmod 600"},
        {"host=labserver dbname=lab passfile=/nonexistent/pgpass" + tls, "does not exist"},
        {"host=labserver password='secret", "not understood"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal(c.setting);
        if (*c.refusedWith == '\0') {
            EXPECT_EQ(message, "") << c.setting;
            continue;
        }
        EXPECT_NE(message.find(c.refusedWith), std::string::npos) << c.setting << ": " << message;
        EXPECT_EQ(message.find("secret"), std::string::npos) << message;
        if (std::string(c.refusedWith).find("ssl") != std::string::npos) {
            EXPECT_NE(message.find("sslmode=verify-full"), std::string::npos) << message;
            EXPECT_NE(message.find("sslrootcert"), std::string::npos) << message;
        }
    }
}

TEST(LabConnectionSetting, AConnectionWithARefusedSettingSendsNothing) {
    // No server listens on this port: a refused setting is said before any connection is tried.
    try {
        PgConnection connection("host=127.0.0.1 port=1 dbname=lab user=north password=secret");
        ADD_FAILURE() << "connected";
    } catch (const LabSettingRefused& refused) {
        EXPECT_EQ(std::string(refused.what()).find("secret"), std::string::npos) << refused.what();
    }
}

TEST(LabSetting, TheStationsSettingsNameTheDatabasesAndAreWrittenBesideTheOtherSettings) {
    testing::TempStation station;
    EXPECT_EQ(labDatabaseSetting(station.folder()), "");
    EXPECT_EQ(labReaderSetting(station.folder()), "");
    station.write("sys_set.ini", "[other]\nkey=5\n");
    EXPECT_EQ(labDatabaseSetting(station.folder()), "");

    const std::string mirror = "host=labserver dbname=lab user=north sslmode=verify-full";
    saveLabDatabaseSetting(station.folder(), mirror);
    EXPECT_EQ(labDatabaseSetting(station.folder()), mirror);
    EXPECT_EQ(labReaderSetting(station.folder()), mirror) << "without a reader the browser uses labsync's";
    const std::string reader = "service=lab-reader";
    saveLabReaderSetting(station.folder(), reader);
    EXPECT_EQ(labReaderSetting(station.folder()), reader);
    EXPECT_EQ(labDatabaseSetting(station.folder()), mirror);
    EXPECT_EQ(platform::readIniValue(stationSettingsFile(station.folder()), "other", "key", ""), "5");
    EXPECT_EQ(stationSettingsFile(station.folder()), station.folder() / "sys_set.ini");

    // A refused setting is not written.
    EXPECT_THROW(saveLabDatabaseSetting(station.folder(), mirror + " password=secret"), LabSettingRefused);
    EXPECT_THROW(saveLabReaderSetting(station.folder(), "host=labserver dbname=lab"), LabSettingRefused);
    EXPECT_EQ(labDatabaseSetting(station.folder()), mirror);
    EXPECT_EQ(labReaderSetting(station.folder()), reader);
}

} // namespace
} // namespace vamo::lab
