#include "host/app/core/specimen_files.h"
// The station's side of the link to the upload program: the flags, the link label with the stand-in
// upload program running, the station configuration behind 用户配置.
#include "host/app/station_configuration_dialog.h"
#include "platform/ini_file.h"
#include "window_fixture.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <csignal>
#include <thread>

namespace vamo::host::testing {
namespace {

using namespace std::chrono_literals;

struct ServerLinkWindow : WindowTest {
    std::filesystem::path settings() const { return station / "shangchuan/pz_set.ini"; }
    std::string flag(const char* key) const {
        return platform::readIniValue(settings(), "SC_Flag", key, "(none)");
    }
    std::string label() const { return control<QLabel>("Label_lwzt")->text().toStdString(); }
    // The one-second timer's work, n times, as n seconds pass.
    void seconds(int count) const {
        for (int i = 0; i < count; ++i) {
            window->timers().second();
        }
    }
    // Waits, letting the window work, until the condition holds (at most five seconds).
    template <typename Condition>
    static bool waitFor(Condition condition) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > 5000) {
                return false;
            }
            processEventsFor(20);
        }
        return true;
    }
    void installStandIn() const {
        std::filesystem::copy_file(UPLINK_PATH, station / "uplink",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The stand-in the station started, by the number it leaves in its folder.
    void stopStandIn() const {
        const pid_t pid = std::stoi(station.read("shangchuan/uplink.pid"));
        ::kill(pid, SIGTERM);
    }
};

TEST_F(ServerLinkWindow, WithUploadingOffTheUploadSettingsAreOnlyTouchedAtShutdown) {
    const std::string before =
        "; station\r\n[SC_Flag]\r\nEnd_Flag=1\r\nLink_Flag=1\r\n[peizhi_set]\r\ndwid=7\r\n";
    station.write("shangchuan/pz_set.ini", before);
    started();
    EXPECT_EQ(label(), "上传网络状态:----");
    seconds(7);
    EXPECT_EQ(label(), "上传网络状态:----") << "Link_Flag is 1, but uploading is off";
    EXPECT_EQ(station.read("shangchuan/pz_set.ini"), before);
    window->shutdown();
    EXPECT_EQ(station.read("shangchuan/pz_set.ini"),
              "; station\r\n[SC_Flag]\r\nEnd_Flag=0\r\nLink_Flag=1\r\n[peizhi_set]\r\ndwid=7\r\n");
}

TEST_F(ServerLinkWindow, WithoutTheUploadFolderTheStationMakesItAndCarriesOn) {
    std::filesystem::remove_all(station / "shangchuan");
    station.write("sys_set.ini", "[系统参数1]\n数据上传=1\n");
    started();
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"up_Error: 指定的文件没有找到. |"}));
    EXPECT_EQ(dialogs.errors(), std::vector<std::string>{});
    EXPECT_EQ(flag("End_Flag"), "1");
    EXPECT_EQ(flag("Link_Flag"), "0");

    std::filesystem::remove_all(station / "shangchuan");
    host::StationSpecimenFiles(station.folder()).writeChartImages(window->chart().renderImages());
    EXPECT_TRUE(std::filesystem::exists(station / "shangchuan/chart_temp.jpg"));
    std::filesystem::remove_all(station / "shangchuan");
    window->shutdown();
    EXPECT_EQ(flag("End_Flag"), "0");
}

TEST_F(ServerLinkWindow, TheLabelFollowsTheStandInWhileIdleButNotDuringARun) {
    station.write("sys_set.ini", "[系统参数1]\n数据上传=1\n");
    installStandIn();
    started();
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{}) << "the upload program was started";
    EXPECT_EQ(label(), "上传网络状态:----");
    ASSERT_TRUE(waitFor([&] { return flag("Link_Flag") == "1"; }));
    seconds(6);
    EXPECT_EQ(label(), "上传网络状态:连接");

    // During a run the label is not read again, even when the link goes down.
    control<QPushButton>("test_start_b")->click();
    runPostedJobs();
    ASSERT_NE(window->run().runState(), RunState::Idle);
    stopStandIn();
    ASSERT_TRUE(waitFor([&] { return flag("Link_Flag") == "0"; }));
    seconds(8);
    EXPECT_EQ(label(), "上传网络状态:连接");

    control<QPushButton>("test_stop_b")->click();
    runPostedJobs();
    seconds(6);
    EXPECT_EQ(label(), "上传网络状态:断开");

    window->shutdown();
    EXPECT_EQ(flag("End_Flag"), "0");
}

TEST_F(ServerLinkWindow, TheStandInEndsWithTheStation) {
    station.write("sys_set.ini", "[系统参数1]\n数据上传=1\n");
    installStandIn();
    started();
    ASSERT_TRUE(waitFor([&] { return flag("Link_Flag") == "1"; }));
    window->shutdown();
    EXPECT_TRUE(waitFor([&] { return flag("Link_Flag") == "0"; }));
    EXPECT_TRUE(waitFor([&] { return !std::filesystem::exists(station / "shangchuan/uplink.pid"); }));
}

TEST_F(ServerLinkWindow, StationConfigurationOpensOnlyWithTheFactoryCode) {
    station.write("sys_set.ini", "[系统参数1]\n数据上传=1\n");
    started();
    auto* button = control<QPushButton>("BitBtn_user_config");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    dialogs.shown.clear();
    for (const auto& answer :
         std::vector<std::optional<std::string>>{std::nullopt, "", "583", "40963517 ", "40963517"}) {
        dialogs.answerInput(answer);
        button->click();
    }
    EXPECT_EQ(std::count(forms.log.begin(), forms.log.end(), "stationConfiguration"), 1);
    ASSERT_EQ(dialogs.shown.size(), 5u);
    EXPECT_EQ(dialogs.shown[0].kind, vamo::testing::ScriptedDialogs::Shown::Kind::Input);
    EXPECT_EQ(dialogs.shown[0].caption, " 输入密码   ");
    EXPECT_EQ(dialogs.shown[0].text, "密码：        ");
}

TEST_F(ServerLinkWindow, TheConfigurationDialogShowsAndWritesTheStationIdentity) {
    station.write("shangchuan/pz_set.ini", "[SC_Flag]\nEnd_Flag=1\n[peizhi_set]\ndwmc=第一检测站\n");
    StationConfigurationDialog dialog(station.folder(), dialogs);
    EXPECT_EQ(dialog.windowTitle(), "配置");
    EXPECT_NE(dialog.findChild<QLabel*>("Label_title"), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>("Label_title")->text(), "用户配置参数");
    std::vector<std::string> shown;
    for (QLineEdit* field : dialog.fields()) {
        shown.push_back(field->text().toStdString());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "第一检测站", "无", "无", "无", "无"}));
    std::vector<std::string> captions;
    for (const char* name : {"Edit_dwid", "Edit_dwmc", "Edit_ccbh", "Edit_sbbh", "Edit_sbmc", "Edit_hjwd"}) {
        auto* field = dialog.findChild<QLineEdit*>(name);
        ASSERT_NE(field, nullptr) << name;
        auto* form = qobject_cast<QFormLayout*>(dialog.layout()->itemAt(1)->layout());
        captions.push_back(qobject_cast<QLabel*>(form->labelForField(field))->text().toStdString());
    }
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "单位ID:", "单位名称:", "设备出厂编号:", "设备编号:", "设备名称:", "环境温度:"}));

    const std::vector<const char*> typed{"17", "第二检测站", "F-001", "S-9", "压力机", "21"};
    for (std::size_t i = 0; i < typed.size(); ++i) {
        dialog.fields()[i]->setText(QString::fromUtf8(typed[i]));
    }
    dialog.show();
    dialog.findChild<QPushButton*>("Button_qr")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(station.read("shangchuan/pz_set.ini"),
              "[SC_Flag]\nEnd_Flag=1\n[peizhi_set]\ndwmc=第二检测站\ndwid=17\n"
              "ccbh=F-001\nsbbh=S-9\nsbmc=压力机\nhjwd=21\n");
}

} // namespace
} // namespace vamo::host::testing
