/*
 * These tests pin down the single-setting readers and writers of sys_set.ini: the serial settings,
 * display decimals, system parameters 1, generic integer and text keys, and the file's path. Each
 * test starts with no file in a fresh temporary folder and writes exact bytes when it needs
 * content. After each write the whole file is compared byte for byte, which fixes section order,
 * key spelling and what happens to other sections. load_sys_set is used to check that a single
 * write is seen by the full loader, and that save_sys_set does not touch the system parameters.
 */
#include "host/settings/single_settings.h"
#include "host/settings/sys_set_file.h"
#include "host/settings/sys_set_names.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace vamo::settings {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

class SingleSettings : public ::testing::Test {
protected:
    TempFolder folder;
    std::filesystem::path path = folder / "sys_set.ini";
};

TEST_F(SingleSettings, SerialSettingsDefaultToCom1At9600) {
    // Both a missing file and a file without the serial section give the same default values.
    EXPECT_EQ(readSerialSettings(path), (SerialSettings{0, 2, 0, 0, 0}));
    writeBytes(path, "[基本参数]\n力值起限=1\n");
    EXPECT_EQ(readSerialSettings(path), (SerialSettings{0, 2, 0, 0, 0}));
}

TEST_F(SingleSettings, SerialSettingsAreReadAsTheFileHoldsThem) {
    writeBytes(path, "[串口设置]\nCOM=9\nboud=7\nparity=2\nstopbit=x\nBIT=1\n");
    // BIT is read as bit, so key names ignore case. The unusable stopbit text falls back to 0.
    EXPECT_EQ(readSerialSettings(path), (SerialSettings{9, 7, 2, 0, 1})); // an unusable text is the default
}

TEST_F(SingleSettings, SerialSettingsAreWrittenTogetherAndAlone) {
    writeBytes(path, "[串口设置]\nCOM=0\n[conccomp_menu]\n龄期=28\n");
    // All five keys are written into the existing serial section, and the conccomp_menu section
    // after it is kept.
    writeSerialSettings(path, SerialSettings{3, 4, 1, 2, 1});
    EXPECT_EQ(readBytes(path),
              "[串口设置]\nCOM=3\nboud=4\nparity=1\nstopbit=2\nbit=1\n[conccomp_menu]\n龄期=28\n");
    // writeSerialPort changes only COM and leaves the other four keys as they are.
    writeSerialPort(path, 9);
    EXPECT_EQ(readBytes(path),
              "[串口设置]\nCOM=9\nboud=4\nparity=1\nstopbit=2\nbit=1\n[conccomp_menu]\n龄期=28\n");
}

TEST_F(SingleSettings, DecimalsAreWrittenAtOnceAndSeenByTheNextLoad) {
    EXPECT_EQ(readDisplayDecimals(path, DisplayDecimals::Force), 2);
    writeDisplayDecimals(path, DisplayDecimals::Force, 3);
    writeDisplayDecimals(path, DisplayDecimals::Strength, 0);
    writeDisplayDecimals(path, DisplayDecimals::Speed, 1);
    // Each write creates the basic section or appends to it, in call order.
    EXPECT_EQ(readBytes(path), "[基本参数]\n压力小数位数=3\n兆帕小数位数=0\n加荷速度小数位数=1\n");
    EXPECT_EQ(readDisplayDecimals(path, DisplayDecimals::Force), 3);
    const SysSettings loaded = load_sys_set(path);
    EXPECT_EQ(loaded.forceDecimals, 3);
    EXPECT_EQ(loaded.strengthDecimals, 0);
    EXPECT_EQ(loaded.speedDecimals, 1);
}

TEST_F(SingleSettings, SystemParams1DefaultsAndWrites) {
    EXPECT_EQ(readSystemParams1(path), (SystemParams1{0, "0"}));
    // true is written as 1 and false as 0, and the caption is written as given.
    writeSystemParams1(path, true, "sys");
    EXPECT_EQ(readBytes(path), "[系统参数1]\n数据上传=1\n量程显示=sys\n");
    writeSystemParams1(path, false, "（300kN）");
    EXPECT_EQ(readBytes(path), "[系统参数1]\n数据上传=0\n量程显示=（300kN）\n");
    EXPECT_EQ(readSystemParams1(path), (SystemParams1{0, "（300kN）"}));
}

TEST_F(SingleSettings, TheRangeCaptionKeeps127Characters) {
    // 120 'a' plus 8 Chinese characters makes 128 characters. Cutting to 127 drops only the last
    // Chinese character, so the limit counts characters, not UTF-8 bytes.
    const std::string caption = std::string(120, 'a') + "压力机试验系统二";
    writeSystemParams1(path, false, caption);
    const std::string kept = std::string(120, 'a') + "压力机试验系统";
    EXPECT_EQ(readBytes(path), "[系统参数1]\n数据上传=0\n量程显示=" + kept + "\n");
    EXPECT_EQ(readSystemParams1(path).rangeCaption, kept);
}

TEST_F(SingleSettings, SaveSysSetLeavesSystemParams1Alone) {
    writeSystemParams1(path, true, "sys");
    SysSettings settings = load_sys_set(path);
    EXPECT_EQ(settings.uploadEnabled, 1);
    EXPECT_EQ(settings.rangeCaption, "sys");
    settings.uploadEnabled = 0;
    settings.rangeCaption = "changed";
    save_sys_set(path, settings);
    // save_sys_set wrote the changed settings, yet the file still holds the system parameters 1
    // values written before.
    EXPECT_EQ(readSystemParams1(path), (SystemParams1{1, "sys"}));
}

TEST_F(SingleSettings, GenericAccessesUseTheFallbackForUnusableTexts) {
    writeBytes(path, "[conccomp_menu]\n试件个数=3块\n龄期= 28 \n");
    // "3块" is not an integer, so the fallback 3 comes back. " 28 " with blanks around it still
    // reads as 28.
    EXPECT_EQ(readIntSetting(path, pluginSection("conccomp"), "试件个数", 3), 3);
    EXPECT_EQ(readIntSetting(path, "conccomp_menu", "龄期", 7), 28);
    // Section names match regardless of case, and a missing key gives the default text.
    EXPECT_EQ(readTextSetting(path, "CONCCOMP_MENU", "试件个数", "x"), "3块");
    EXPECT_EQ(readTextSetting(path, "conccomp_menu", "missing", "default"), "default");
    writeIntSetting(path, kBasicSection, kRunWaitTimeKey, 45);
    writeTextSetting(path, "conccomp_menu", "试件尺寸", "Φ150*300");
    // A text key is appended to the end of its existing section. A key in a section the file lacks
    // starts a new section at the end of the file.
    EXPECT_EQ(readBytes(path),
              "[conccomp_menu]\n试件个数=3块\n龄期= 28 \n试件尺寸=Φ150*300\n[基本参数]\n运行等待时间=45\n");
}

TEST_F(SingleSettings, TheSettingsFileLiesInTheProgramFolder) {
    // The settings file is sys_set.ini inside the program folder.
    EXPECT_EQ(sysSetPath("/opt/station"), std::filesystem::path("/opt/station/sys_set.ini"));
}

} // namespace
} // namespace vamo::settings
