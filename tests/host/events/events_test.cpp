// What the host writes into the station's history: the user and the station of every entry, an entry
// that cannot be written (an error, never a stop), and the settings changes a dialog made.
#include "history/detail_json.h"
#include "history/station_history.h"
#include "host/events/setting_changes.h"
#include "host/events/station_events.h"
#include "host/settings/single_settings.h"
#include "host/settings/sys_set_file.h"
#include "host/settings/sys_set_names.h"
#include "platform/ini_file.h"
#include "tests/support/temp_station.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vamo::events {
namespace {

struct EventsTest : ::testing::Test {
    vamo::testing::TempStation station;
    // Writes into the temporary station; entries() reopens its history each time, so the tests see
    // what is on disk.
    StationEvents events{station.folder()};

    std::vector<history::Entry> entries() const {
        return history::StationHistory::open(station.folder()).entriesFrom(1);
    }
    // The entries of one kind as "key old -> new" (settings) or their detail.
    std::vector<std::string> settingChanges() const {
        std::vector<std::string> changes;
        for (const auto& entry : entries()) {
            if (entry.kind == history::kind::settingChanged) {
                // A missing detail field shows as ? instead of failing, so a malformed entry
                // appears in the compared text.
                changes.push_back(history::detailValue(entry.detail, "key").value_or("?") + " "
                                  + history::detailValue(entry.detail, "old").value_or("?") + " -> "
                                  + history::detailValue(entry.detail, "new").value_or("?"));
            }
        }
        return changes;
    }
    void writeIdentity(const std::string& unitName, const std::string& deviceNumber) const {
        // The station text of each entry is built from this file, as the unit name found in it
        // below shows.
        station.write("shangchuan/pz_set.ini",
                      "[peizhi_set]\ndwmc=" + unitName + "\nsbbh=" + deviceNumber + "\n");
    }
};

TEST_F(EventsTest, AnEntryCarriesTheLoggedOnUserAndTheStation) {
    writeIdentity("第一检测站", "Y-07");
    // record returns an error text or nothing; this entry is written before setUser, so its user
    // is empty.
    ASSERT_FALSE(events.record(history::kind::logOn, history::DetailJson().text("role", "Admin")));
    events.setUser("张三");
    ASSERT_FALSE(
        events.record(history::kind::methodChosen, history::DetailJson().text("method", "普通混凝土抗压")));
    const auto written = entries();
    ASSERT_GE(written.size(), 2u);
    // Only the last two entries are checked, since the history may already hold others.
    const auto& logOn = written[written.size() - 2];
    const auto& chosen = written.back();
    EXPECT_EQ(logOn.user, "") << "nobody was logged on yet";
    EXPECT_EQ(chosen.user, "张三");
    EXPECT_EQ(chosen.station, history::stationText(station.folder()));
    EXPECT_NE(chosen.station.find("第一检测站"), std::string::npos);
    EXPECT_EQ(chosen.kind, "method-chosen");
    EXPECT_EQ(chosen.detail, R"({"method":"普通混凝土抗压"})");
    EXPECT_EQ(chosen.subject, "");
}

TEST_F(EventsTest, AHistoryThatCannotBeWrittenIsAnErrorAndNoStop) {
    // A folder where the history file belongs: it can be neither opened nor made.
    std::filesystem::create_directories(history::historyFile(station.folder()) / "in-the-way");
    std::optional<std::string> error;
    // record reports the failure as a returned text, while append throws.
    EXPECT_NO_THROW(error = events.record(history::kind::logOn, history::DetailJson()));
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    EXPECT_EQ(notRecordedText("disk full"), "历史记录无法写入: disk full");
    EXPECT_ANY_THROW(events.append(history::kind::logOn, history::DetailJson()))
        << "append is for callers whose work must wait for the entry";
}

TEST_F(EventsTest, TheSettingsADialogChangedAreRecordedWithOldAndNewValues) {
    const auto settingsFile = settings::sysSetPath(station.folder());
    station.write("sys_set.ini", "[基本参数]\n破碎起判力值=5\n压力小数位数=2\n[系统参数1]\n量程显示=0\n");
    writeIdentity("第一检测站", "Y-07");

    // A watch takes its baseline when constructed; finish compares the files with it, records each
    // change and returns an error text, empty when all were written.
    SettingWatch unchanged(events);
    // Written back as the dialogs write it: the same numbers in another form are no change.
    auto values = settings::load_sys_set(settingsFile);
    settings::save_sys_set(settingsFile, values);
    EXPECT_TRUE(unchanged.finish().empty());
    EXPECT_TRUE(settingChanges().empty());

    SettingWatch watch(events);
    values.startThreshold = 7.5f;
    // Index 2 is the third calibration point, recorded as 标定点/3 with the old value 100.
    values.calibrationForce[2] = 101.0f;
    settings::save_sys_set(settingsFile, values);
    settings::writeDisplayDecimals(settingsFile, settings::DisplayDecimals::Force, 1);
    settings::writeSystemParams1(settingsFile, true, "sys");
    // Only the unit name changes; the unchanged device number gives no entry.
    writeIdentity("第二检测站", "Y-07");
    EXPECT_TRUE(watch.finish().empty());
    EXPECT_EQ(settingChanges(),
              (std::vector<std::string>{"标定点/3 100 -> 101", "基本参数/破碎起判力值 5 -> 7.5",
                                        "基本参数/压力小数位数 2 -> 1", "系统参数1/量程显示 0 -> sys",
                                        "peizhi_set/dwmc 第一检测站 -> 第二检测站"}))
        << "calibration, thresholds, decimals, range and identity; the upload switch is not among them";

    // A second finish compares with what the first one saw.
    EXPECT_TRUE(watch.finish().empty());
    // The second finish recorded nothing, since its baseline is what the first finish saw.
    EXPECT_EQ(settingChanges().size(), 5u);
}

TEST(SettingChangesTest, OnlyValuesThatDifferAreChanges) {
    const RecordedSettings before{{"a", "1"}, {"b", "2"}};
    const RecordedSettings after{{"a", "1"}, {"b", "3"}, {"c", "x"}};
    // A key only in the new values is a change from an empty old value; the equal key a is left
    // out.
    EXPECT_EQ(changedSettings(before, after), (std::vector<SettingChange>{{"b", "2", "3"}, {"c", "", "x"}}));
    EXPECT_TRUE(changedSettings(after, after).empty());
}

} // namespace
} // namespace vamo::events
