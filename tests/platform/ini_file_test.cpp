/*
 * Tests the file-level INI helpers: readIniValue and writeIniValue for single keys, IniFile for
 * several edits saved at once, readStationIdentity for identity fields over defaults, and the
 * shared writes, which reread the file under a lock file before each edit. A missing file reads as
 * empty, errors carry the file's name, and encoding and line endings survive a write.
 */
#include "platform/ini_file.h"
#include "platform/platform_error.h"
#include "platform/station_identity.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace vamo::platform {
namespace {

namespace fs = std::filesystem;
using test::hexBytes;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;

TEST(IniFile, AMissingFileReadsAsEmptyAndIsCreatedOnWrite) {
    TempFolder folder;
    const fs::path file = folder / "sys_set.ini";
    // The last argument is the fallback returned when the file or the key is missing.
    EXPECT_EQ(readIniValue(file, "串口设置", "boud", "2"), "2");
    EXPECT_FALSE(fs::exists(file)); // reading creates nothing

    writeIniValue(file, "串口设置", "boud", "3");
    // A created file follows the new-document rules: UTF-8 without BOM and LF endings.
    EXPECT_EQ(readBytes(file), "[串口设置]\nboud=3\n");
    EXPECT_EQ(readIniValue(file, "串口设置", "BOUD", "2"), "3");
}

TEST(StationIdentity, KeysOfTheFileOverTheCallersDefaults) {
    TempFolder folder;
    const fs::path file = folder / "pz_set.ini";
    const StationIdentity defaults{"id", "unit", "factory", "number", "name", "25"};
    EXPECT_EQ(readStationIdentity(file, defaults), defaults) << "no file";
    // Only keys under [PEIZHI_SET] count: dwid under SC_Flag leaves its default, and the empty
    // hjwd clears its field.
    writeBytes(file, "[SC_Flag]\r\ndwid=9\r\n[PEIZHI_SET]\r\ndwmc=第一检测站\r\nhjwd=\r\nsbmc=压力机\r\n");
    EXPECT_EQ(readStationIdentity(file, defaults),
              (StationIdentity{"id", "第一检测站", "factory", "number", "压力机", ""}))
        << "a key of another section is not the identity's; an empty value is a value";
}

TEST(IniFile, SavingWithoutChangesDoesNotCreateTheFile) {
    TempFolder folder;
    IniFile file(folder / "sys_set.ini");
    // Nothing was set, so save writes nothing and the file stays missing.
    file.save();
    EXPECT_FALSE(fs::exists(folder / "sys_set.ini"));
}

TEST(IniFile, SeveralWritesAreSavedTogether) {
    TempFolder folder;
    const fs::path path = folder / "sys_set.ini";
    writeBytes(path, "[conccomp_menu]\r\n试件尺寸=150*150*150\r\n\r\n[串口设置]\r\nCOM=2\r\n");
    IniFile file(path);
    file.setValue("conccomp_menu", "试件尺寸", "100*100*100");
    file.setValue("conccomp_menu", "龄期", "28");
    // setValue changes only the copy in memory; the file on disk is unchanged until save.
    EXPECT_EQ(readBytes(path), "[conccomp_menu]\r\n试件尺寸=150*150*150\r\n\r\n[串口设置]\r\nCOM=2\r\n");
    file.save();
    // Both edits land in one write, the new key after the edited one, with the file's CRLF
    // endings.
    EXPECT_EQ(readBytes(path),
              "[conccomp_menu]\r\n试件尺寸=100*100*100\r\n龄期=28\r\n\r\n[串口设置]\r\nCOM=2\r\n");
}

TEST(IniFile, AGbkFileStaysGbkOnDisk) {
    TempFolder folder;
    const fs::path path = folder / "sys_set.ini";
    // [串口设置]\r\nCOM=0\r\n
    writeBytes(path, hexBytes("5B B4 AE BF DA C9 E8 D6 C3 5D 0D 0A 43 4F 4D 3D 30 0D 0A"));
    writeIniValue(path, "串口设置", "COM", "9");
    EXPECT_EQ(readBytes(path), hexBytes("5B B4 AE BF DA C9 E8 D6 C3 5D 0D 0A 43 4F 4D 3D 39 0D 0A"));
    EXPECT_EQ(readIniValue(path, "串口设置", "com", ""), "9");
}

TEST(IniFile, ErrorsNameTheFile) {
    TempFolder folder;
    const fs::path path = folder / "pz_set.ini";
    writeBytes(path, hexBytes("FF FE 5B 00"));
    try {
        // The constructor reads and parses the file, so a bad encoding throws there, with the path
        // in the message.
        IniFile file(path);
        FAIL() << "a UTF-16 file was accepted";
    } catch (const EncodingError& error) {
        EXPECT_NE(std::string(error.what()).find("pz_set.ini"), std::string::npos) << error.what();
    }
    try {
        // The value is refused before anything is written, and the IniError still names the file.
        writeIniValue(folder / "sys_set.ini", "a", "k", "line\nbreak");
        FAIL() << "a line break was written";
    } catch (const IniError& error) {
        EXPECT_NE(std::string(error.what()).find("sys_set.ini"), std::string::npos) << error.what();
    }
}

TEST(IniFile, WritingIntoAMissingFolderFails) {
    TempFolder folder;
    EXPECT_THROW(writeIniValue(folder / "shangchuan" / "pz_set.ini", "SC_Flag", "End_Flag", "0"), FileError);
}

// The writes of a file that several programs rewrite: each reads the file as it is under the lock, so
// it keeps what another wrote; a failed edit leaves the file and the lock as they were.
TEST(IniFile, SharedWritesKeepTheFileAndItsOtherKeys) {
    TempFolder folder;
    const fs::path path = folder / "pz_set.ini";
    // [SC_Flag]\r\nEnd_Flag=1\r\n[peizhi_set]\r\ndwmc=站\r\n in GBK
    writeBytes(path, hexBytes("5B 53 43 5F 46 6C 61 67 5D 0D 0A 45 6E 64 5F 46 6C 61 67 3D 31 0D 0A"
                              " 5B 70 65 69 7A 68 69 5F 73 65 74 5D 0D 0A 64 77 6D 63 3D D5 BE 0D 0A"));
    // stale parsed the file once; the shared write below changes the disk, not this copy.
    IniFile stale(path); // read before the other program's write below
    writeSharedIniValue(path, "SC_Flag", "Link_Flag", "1");
    EXPECT_EQ(stale.value("SC_Flag", "Link_Flag"), std::nullopt);
    // updateSharedIniFile hands the callback a file read afresh under the lock and saves its edits
    // once the callback returns.
    updateSharedIniFile(path, [](IniFile& file) {
        EXPECT_EQ(file.value("SC_Flag", "Link_Flag"), "1") << "read again under the lock";
        file.setValue("SC_Flag", "End_Flag", "0");
    });
    EXPECT_EQ(readBytes(path),
              hexBytes("5B 53 43 5F 46 6C 61 67 5D 0D 0A 45 6E 64 5F 46 6C 61 67 3D 30 0D 0A"
                       " 4C 69 6E 6B 5F 46 6C 61 67 3D 31 0D 0A"
                       " 5B 70 65 69 7A 68 69 5F 73 65 74 5D 0D 0A 64 77 6D 63 3D D5 BE 0D 0A"));
    // The lock is a separate file beside the target, its name the target's plus ".lock", and it
    // remains after use.
    EXPECT_EQ(sharedIniLockFile(path), folder / "pz_set.ini.lock");
    EXPECT_TRUE(fs::exists(folder / "pz_set.ini.lock"));

    const std::string before = readBytes(path);
    // The bad value throws inside the locked edit; the file is unchanged and the next write still
    // gets the lock.
    EXPECT_THROW(writeSharedIniValue(path, "SC_Flag", "Link_Flag", "line\nbreak"), IniError);
    EXPECT_EQ(readBytes(path), before);
    writeSharedIniValue(path, "SC_Flag", "Link_Flag", "0"); // the lock was given back
    EXPECT_EQ(readIniValue(path, "SC_Flag", "Link_Flag", ""), "0");

    // A missing folder is not created, neither for the lock file nor for the target.
    EXPECT_THROW(writeSharedIniValue(folder / "shangchuan" / "pz_set.ini", "SC_Flag", "End_Flag", "0"),
                 FileError);
    EXPECT_FALSE(fs::exists(folder / "shangchuan"));
}

} // namespace
} // namespace vamo::platform
