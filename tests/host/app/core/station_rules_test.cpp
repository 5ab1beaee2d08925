/*
 * Checks the host's rules that need no window: chart axis scaling and growth, top strip layout
 * arithmetic, title and status texts, the serial and parameter forms against sys_set.ini, access
 * code checks, the upload link label and flags in shangchuan/pz_set.ini, and the six station
 * configuration keys. Tests that touch files use a fresh TempStation each. After a refused confirm
 * they compare the file text with what was there before, to show nothing was written.
 */
#include "host/app/core/chart_axes.h"
#include "host/app/core/server_link.h"
#include "host/app/core/settings_forms.h"
#include "host/app/core/specimen_chart.h"
#include "host/app/core/station_texts.h"
#include "host/app/core/window_layout.h"
#include "host/methods/method_catalogue.h"
#include "host/settings/sys_set_file.h"
#include "platform/ini_file.h"
#include "platform/text_encoding.h"
#include "tests/support/temp_station.h"

#include <gtest/gtest.h>

namespace vamo::host {
namespace {

// The view of one kept specimen: ten round steps that hold its curve with some room.
TEST(ChartAxes, FittedToACurveInTenRoundSteps) {
    // Each case pairs a largest value with its expected scale: the maximum is a round 1, 2 or 5
    // times a power of ten above the value with some room (46 skips 50 and gets 100, 30 gets 50),
    // and the increment is a tenth of it.
    const std::vector<std::pair<double, AxisScale>> cases{
        {0.0, {0, 1, 0.1, false}},       {0.4, {0, 1, 0.1, false}},   {5.2, {0, 10, 1, false}},
        {30.0, {0, 50, 5, false}},       {46.0, {0, 100, 10, false}}, {320.0, {0, 500, 50, false}},
        {1000.0, {0, 2000, 200, false}},
    };
    for (const auto& [largest, scale] : cases) {
        // The same value is given for both axes, so each case checks force and time alike.
        const ChartAxes axes = fittedAxes(largest, largest);
        EXPECT_EQ(axes.force, scale) << largest;
        EXPECT_EQ(axes.time, scale) << largest;
    }
}

TEST(ChartAxes, GrowOneStepPerPointAndResetAtEveryRun) {
    ChartAxes axes;
    axes.resetForRun();
    EXPECT_EQ(axes.time, (AxisScale{0, 40, 5, false}));
    EXPECT_EQ(axes.force, (AxisScale{0, 1000, 100, false}));
    // A time of 41 s is past the 40 s maximum, so time grows to 45 with increment 4.5 (a tenth),
    // while force 10 stays inside 1000.
    axes.growFor(41, 10);
    EXPECT_EQ(axes.time.maximum, 45);
    EXPECT_EQ(axes.time.increment, 4.5);
    // A force of 1010 grows the force axis to 1050 with increment 105; the time axis is unchanged.
    axes.growFor(41, 1010);
    EXPECT_EQ(axes.time.maximum, 45) << "41 s is inside 45 s";
    EXPECT_EQ(axes.force.maximum, 1050);
    EXPECT_EQ(axes.force.increment, 105);
    // A jump to 100 s moves the maximum only one step, from 45 to 50, per call.
    axes.growFor(100, 10);
    EXPECT_EQ(axes.time.maximum, 50) << "a jump is caught up one step per point";

    ChartAxes block;
    block.force.minimum = 5;
    block.time.minimum = 3;
    block.forceTitle = "力";
    // The method's own axes replace the minima set above and the force title.
    block.applyMethodAxes(*methods::testMethod(methods::MethodId::AeratedBlockCompression).ownChartAxes);
    EXPECT_EQ(block.force, (AxisScale{0, 100, 10, false}));
    EXPECT_EQ(block.time, (AxisScale{0, 20, 2, false}));
    EXPECT_EQ(block.forceTitle, "载荷(kN)");

    ChartAxes system;
    // The system range gives the same time maximum and force increment as the run defaults.
    system.applySystemRange();
    EXPECT_EQ(system.time.maximum, 40);
    EXPECT_EQ(system.force.increment, 100);
}

TEST(WindowLayout, StripWidthsFollowTheWindowWidthMinusThePanelArea) {
    // The strip width is window width minus panel width, 1000 - 270 = 730. Displays scale by
    // 730/745 in integer arithmetic: the force display is 730 * 210 / 745 = 205, and the speed
    // panel starts at 271 + 236 + 1 = 508.
    const auto narrow = topStripLayout(1000, 270);
    EXPECT_EQ(narrow.stripWidth, 730);
    EXPECT_EQ(narrow.forcePanel.width, 271);
    EXPECT_EQ(narrow.forcePanel.left, 1);
    EXPECT_EQ(narrow.forceDisplay.width, 730 * 210 / 745);
    EXPECT_EQ(narrow.strengthPanel.left, 272);
    EXPECT_EQ(narrow.peakStrengthPanel.left, 272);
    EXPECT_EQ(narrow.speedPanel.left, 271 + 730 * 241 / 745 + 1);
    EXPECT_EQ(narrow.timePanel.left, narrow.speedPanel.left);
    // Font sizes follow the window: 1000 wide gives 28 and 9, 1024 wide gives 40 and 11.
    EXPECT_EQ(narrow.displayFontSize, 28);
    EXPECT_EQ(narrow.toolBarFontSize, 9);
    const auto wide = topStripLayout(1024, 300);
    EXPECT_EQ(wide.displayFontSize, 40);
    EXPECT_EQ(wide.toolBarFontSize, 11);
}

TEST(StationTexts, TitleAndUploadStatus) {
    // Only "sys" gives the default caption in brackets; any other value, even "0", is appended as
    // it stands.
    EXPECT_EQ(windowTitle("sys"), "压力机试验系统（2000kN）");
    EXPECT_EQ(windowTitle("300kN"), "压力机试验系统300kN");
    EXPECT_EQ(windowTitle("0"), "压力机试验系统0");
    // Only flag 1 reads as uploading; 0 and 2 both read as not uploading.
    EXPECT_EQ(uploadStatusText(1), std::string(stationLabel) + " 上传");
    EXPECT_EQ(uploadStatusText(0), std::string(stationLabel) + " 不上传");
    EXPECT_EQ(uploadStatusText(2), std::string(stationLabel) + " 不上传");
    EXPECT_EQ(methodStatusText("无侧限"), " 试验类型:无侧限");
}

TEST(SettingsForms, SerialDialogReadsWritesAndRefusesAPortWithoutDigits) {
    vamo::testing::TempStation station;
    const auto file = station.settingsFile();
    // Without the section, loading gives the defaults.
    EXPECT_EQ(SerialSettingsForm::load(file), SerialSettingsForm::defaults()) << "no section: COM1 9600 8N1";

    station.write("sys_set.ini", "[串口设置]\nCOM=2\nboud=7\n");
    const auto loaded = SerialSettingsForm::load(file);
    // COM is stored as an index, so 2 is shown as COM3.
    EXPECT_EQ(loaded.portText, "COM3");
    EXPECT_EQ(loaded.baud, -1) << "no baud entry is selected for an index outside the list";

    SerialChoice choice;
    choice.portText = "COM10";
    choice.baud = 3;
    // Confirm stores the port as its number minus one (COM10 gives 9) and the baud as its index.
    SerialSettingsForm::confirm(file, choice);
    EXPECT_EQ(platform::readIniValue(file, "串口设置", "COM", ""), "9");
    EXPECT_EQ(platform::readIniValue(file, "串口设置", "boud", ""), "3");

    const std::string before = station.read("sys_set.ini");
    choice.portText = "port";
    // A port text without digits throws before anything is written, so the file stays
    // byte-identical.
    EXPECT_THROW(SerialSettingsForm::confirm(file, choice), std::exception);
    EXPECT_EQ(station.read("sys_set.ini"), before) << "nothing is written";
}

TEST(SettingsForms, ParameterDialogTakesThresholdsToThreeDecimals) {
    vamo::testing::TempStation station;
    const auto file = station.settingsFile();
    const auto shown = ParameterSettingsForm::load(file);
    // Thresholds are shown with three decimals even when the file has none.
    EXPECT_EQ(shown.zeroThreshold, "0.500");
    EXPECT_EQ(shown.startThreshold, "5.000");
    EXPECT_EQ(shown.waitSeconds, "100");

    ParameterTexts texts = shown;
    texts.startThreshold = "7.45678";
    texts.waitSeconds = "60";
    // The start threshold 7.45678 is rounded to 7.457 and stored as a float, so the ini text is
    // that float's double expansion, 7.45699977874756.
    ParameterSettingsForm::confirm(file, texts);
    const auto saved = settings::load_sys_set(file);
    EXPECT_EQ(saved.startThreshold, 7.457f);
    EXPECT_EQ(saved.runWaitSeconds, 60);
    EXPECT_EQ(platform::readIniValue(file, "基本参数", "破碎起判力值", ""), "7.45699977874756");

    const std::string before = station.read("sys_set.ini");
    texts.recordThreshold = "abc";
    // A threshold that is not a number throws and leaves the file unchanged.
    EXPECT_THROW(ParameterSettingsForm::confirm(file, texts), std::exception);
    EXPECT_EQ(station.read("sys_set.ini"), before);
}

TEST(SettingsForms, AccessCodes) {
    for (const char* code : {"583", "40963517"}) {
        EXPECT_TRUE(systemAccessCodeAccepted(code)) << code;
    }
    // Codes must match exactly: the empty code, a near miss and any leading or trailing space are
    // refused.
    for (const char* code : {"", "584", " 583", "583 "}) {
        EXPECT_FALSE(systemAccessCodeAccepted(code)) << code;
    }
}

TEST(ServerLink, LabelFlagsAndAMissingUploadProgram) {
    vamo::testing::TempStation station;
    // With flag 0 the label is dashes whatever the file says. With flag 1 it reads Link_Flag:
    // absent reads as down, 1 as up.
    EXPECT_EQ(linkLabel(station.folder(), 0), "上传网络状态:----");
    EXPECT_EQ(linkLabel(station.folder(), 1), "上传网络状态:断开");
    station.write("shangchuan/pz_set.ini", "[SC_FLAG]\nLink_Flag=1\n");
    EXPECT_EQ(linkLabel(station.folder(), 1), "上传网络状态:连接");

    // Without an upload program the call returns the error text and still writes End_Flag=1 and
    // Link_Flag=0.
    EXPECT_EQ(startUploadProgram(station.folder(), station.folder()),
              std::optional<std::string>("up_Error: 指定的文件没有找到. "));
    const auto file = uploadSettingsFile(station.folder());
    EXPECT_EQ(platform::readIniValue(file, "SC_Flag", "End_Flag", ""), "1");
    EXPECT_EQ(platform::readIniValue(file, "SC_Flag", "Link_Flag", ""), "0");
    writeEndFlag(station.folder(), "0");
    EXPECT_EQ(platform::readIniValue(file, "SC_Flag", "End_Flag", ""), "0");
    // Neither 33 nor 4 produces a message.
    EXPECT_EQ(uploadStartMessage(33), std::nullopt);
    EXPECT_EQ(uploadStartMessage(4), std::nullopt);
}

TEST(ServerLink, AMissingUploadFolderIsMadeForTheFlags) {
    vamo::testing::TempStation station;
    // With shangchuan removed, writeEndFlag makes the folder before writing the flag.
    std::filesystem::remove_all(station / "shangchuan");
    writeEndFlag(station.folder(), "0");
    EXPECT_EQ(platform::readIniValue(uploadSettingsFile(station.folder()), "SC_Flag", "End_Flag", ""), "0");

    std::filesystem::remove_all(station / "shangchuan");
    // startUploadProgram also remakes the folder for its flags when the program is missing.
    EXPECT_EQ(startUploadProgram(station.folder(), station.folder()),
              std::optional<std::string>("up_Error: 指定的文件没有找到. "));
    EXPECT_EQ(platform::readIniValue(uploadSettingsFile(station.folder()), "SC_Flag", "End_Flag", ""), "1");
}

TEST(StationConfiguration, OnlyTheFactoryCodeOpensIt) {
    EXPECT_TRUE(stationConfigurationCodeAccepted("40963517"));
    // A trailing or leading space or a missing last digit is refused.
    for (const char* code : {"", "583", "40963517 ", " 40963517", "4096351"}) {
        EXPECT_FALSE(stationConfigurationCodeAccepted(code)) << code;
    }
}

TEST(StationConfiguration, ShowsTheDefaultsAndWritesTheSixKeysKeepingTheRestOfTheFile) {
    vamo::testing::TempStation station;
    // With no file, loading gives the defaults.
    EXPECT_EQ(loadStationConfiguration(station.folder()), stationConfigurationDefaults);
    EXPECT_EQ(stationConfigurationDefaults.unitId, "1");
    EXPECT_EQ(stationConfigurationDefaults.ambientTemperature, "无");

    // A file of an older station in GBK, with a comment, the flags and one identity key.
    const std::string before = platform::utf8ToGbk("; 上传设置\r\n[SC_Flag]\r\nEnd_Flag=1\r\nLink_Flag=1\r\n"
                                                   "[peizhi_set]\r\ndwmc=第一检测站\r\n[其他]\r\n键=值\r\n");
    station.write("shangchuan/pz_set.ini", before);
    StationConfiguration shown = loadStationConfiguration(station.folder());
    EXPECT_EQ(shown.unitName, "第一检测站");
    EXPECT_EQ(shown.deviceName, "无");

    const StationConfiguration typed{"17", "第二检测站", "F-001", "S-9", "压力机", "21"};
    // Saving updates dwmc where it stands and appends the other five keys in a fixed order inside
    // peizhi_set. Encoding, line ends, the comment and the other sections are unchanged.
    saveStationConfiguration(station.folder(), typed);
    EXPECT_EQ(loadStationConfiguration(station.folder()), typed);
    EXPECT_EQ(station.read("shangchuan/pz_set.ini"),
              platform::utf8ToGbk("; 上传设置\r\n[SC_Flag]\r\nEnd_Flag=1\r\nLink_Flag=1\r\n"
                                  "[peizhi_set]\r\ndwmc=第二检测站\r\ndwid=17\r\nccbh=F-001\r\nsbbh=S-9\r\n"
                                  "sbmc=压力机\r\nhjwd=21\r\n[其他]\r\n键=值\r\n"));

    // With the upload folder gone, saving makes it again.
    std::filesystem::remove_all(station / "shangchuan");
    saveStationConfiguration(station.folder(), typed);
    EXPECT_EQ(loadStationConfiguration(station.folder()), typed) << "the folder is made";
}

} // namespace
} // namespace vamo::host
