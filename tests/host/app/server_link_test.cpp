/*
 * Drives the main window through WindowTest to check its side of the upload link. This covers
 * End_Flag and Link_Flag in shangchuan/pz_set.ini and the link label that the one-second timer
 * refreshes. It also covers starting the upload program from the program folder only when its
 * owner and modes pass, and the station configuration dialog. Timer work is called directly to
 * advance time, while waitFor pumps events until a change made by another process shows in the
 * files. The permission tests reset modes before each start and shut the window down after it. The
 * second-account test needs root and skips otherwise.
 */
#include "host/app/core/specimen_files.h"
// The station's side of the link to the upload program: the flags, the link label with the stand-in
// upload program running, the station configuration behind 用户配置.
#include "host/app/station_configuration_dialog.h"
#include "platform/ini_file.h"
#include "platform/log.h"
#include "window_fixture.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
    static bool waitFor(Condition condition, int milliseconds = 5000) {
        QElapsedTimer clock;
        clock.start();
        // Events are processed in 20 ms slices between checks; running out of time returns false
        // instead of failing, so the caller decides how to report it.
        while (!condition()) {
            if (clock.elapsed() > milliseconds) {
                return false;
            }
            processEventsFor(20);
        }
        return true;
    }
    void installStandIn() const {
        // Overwriting lets a second call replace an earlier copy of the program at UPLINK_PATH.
        std::filesystem::copy_file(UPLINK_PATH, station / "uplink",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // A program that leaves the file `ran` in the station folder when it runs.
    std::string markingProgram() const { return "#!/bin/sh\ntouch '" + (station / "ran").string() + "'\n"; }
    void plant(const std::filesystem::path& file, mode_t mode) const {
        // The file is written first and its mode set afterwards, since the stream creates it with
        // the default mode.
        std::ofstream(file) << markingProgram();
        ::chmod(file.c_str(), mode);
    }
    // Whether the program ran within a second.
    bool ran() const {
        return waitFor([&] { return std::filesystem::exists(station / "ran"); }, 1000);
    }
    // The stand-in the station started, by the number it leaves in its folder.
    void stopStandIn() const {
        // The started program writes its pid to uplink.pid, and SIGTERM makes it end as if the
        // link went down.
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
    // Seven ticks with uploading off neither read Link_Flag into the label nor write the file.
    seconds(7);
    EXPECT_EQ(label(), "上传网络状态:----") << "Link_Flag is 1, but uploading is off";
    EXPECT_EQ(station.read("shangchuan/pz_set.ini"), before);
    // Shutdown writes End_Flag=0 in place and leaves every other byte as it was.
    window->shutdown();
    EXPECT_EQ(station.read("shangchuan/pz_set.ini"),
              "; station\r\n[SC_Flag]\r\nEnd_Flag=0\r\nLink_Flag=1\r\n[peizhi_set]\r\ndwid=7\r\n");
}

TEST_F(ServerLinkWindow, WithoutTheUploadFolderTheStationMakesItAndCarriesOn) {
    std::filesystem::remove_all(station / "shangchuan");
    // The upload setting is switched on, so startup tries the program and reports it missing in a
    // message, not as an error.
    station.write("sys_set.ini", "[系统参数1]\n数据上传=1\n");
    started();
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"up_Error: 指定的文件没有找到. |"}));
    EXPECT_EQ(dialogs.errors(), std::vector<std::string>{});
    EXPECT_EQ(flag("End_Flag"), "1");
    EXPECT_EQ(flag("Link_Flag"), "0");

    std::filesystem::remove_all(station / "shangchuan");
    // The chart writer also remakes the removed upload folder before writing the images.
    host::StationSpecimenFiles(station.folder()).writeChartImages(window->chart().renderImages());
    EXPECT_TRUE(std::filesystem::exists(station / "shangchuan/chart_temp.jpg"));
    // Shutdown remakes the folder yet again to write End_Flag.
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
    // Link_Flag is written by the started program, so the test waits on the file, then lets six
    // ticks pass for the label to follow.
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

    // After the run stops, the next ticks read Link_Flag again and the label shows the link as
    // down.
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
    // Ending with the station, the program clears Link_Flag and removes its pid file.
    EXPECT_TRUE(waitFor([&] { return flag("Link_Flag") == "0"; }));
    EXPECT_TRUE(waitFor([&] { return !std::filesystem::exists(station / "shangchuan/uplink.pid"); }));
}

// The station starts the upload program of its program folder, and only one that nobody but root and the
// station's own account could have put there or changed: never a file of the upload folder, never one
// that the group may write or that lies in a folder the group may write.
TEST_F(ServerLinkWindow, AnUploadProgramOthersCouldHavePutOrChangedIsNotStarted) {
    std::vector<std::string> logged;
    // Log lines are collected so that each start can count its refusal lines.
    platform::setLogSink([&logged](platform::LogArea, platform::LogLevel, std::string_view message) {
        logged.emplace_back(message);
    });
    const std::string program = (station / "uplink").string();
    const std::string folder = station.folder().string();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string message; // empty: the program runs
    };
    // Each case prepares the folders and gives the one expected message; an empty message means
    // the program must run and leave its marker.
    const std::vector<Case> cases{
        {"planted in the upload folder", [&] { plant(station / "shangchuan/uplink", 0755); },
         "up_Error: 指定的文件没有找到. |"},
        {"in a program folder the group may write",
         [&] {
             // The program itself has mode 0755, but its folder is group-writable, and the folder
             // is what gets named.
             plant(station / "uplink", 0755);
             ::chmod(folder.c_str(), 0770);
         },
         "up_Error: 上传程序 " + program + " 未启动: " + folder + " 可被其他账户修改 (0770)|"},
        {"a program the group may write", [&] { plant(station / "uplink", 0775); },
         "up_Error: 上传程序 " + program + " 未启动: " + program + " 可被其他账户修改 (0775)|"},
        {"a link to a program in a folder the group may write",
         [&] {
             // The link in the program folder points into shangchuan, set to 02770. The check
             // follows it and names the target's folder, with the setgid bit shown in the mode as
             // 2770.
             plant(station / "shangchuan/uplink", 0755);
             ::chmod((station / "shangchuan").c_str(), 02770);
             std::filesystem::create_symlink(station / "shangchuan/uplink", station / "uplink");
         },
         "up_Error: 上传程序 " + program + " 未启动: " + (station / "shangchuan").string()
             + " 可被其他账户修改 (2770)|"},
        {"a program only its owner may change", [&] { plant(station / "uplink", 0755); }, ""},
    };
    station.write("sys_set.ini", "[系统参数1]\n数据上传=1\n");
    // Each pass restores modes 0700 and 0755 and removes both programs and the marker, so one
    // case's files never reach the next.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ::chmod(folder.c_str(), 0700);
        ::chmod((station / "shangchuan").c_str(), 0755);
        std::filesystem::remove(station / "uplink");
        std::filesystem::remove(station / "shangchuan/uplink");
        std::filesystem::remove(station / "ran");
        logged.clear();
        test.prepare();
        dialogs.shown.clear();
        started();
        if (test.message.empty()) {
            EXPECT_EQ(dialogs.messages(), std::vector<std::string>{});
            EXPECT_TRUE(ran());
        } else {
            EXPECT_EQ(dialogs.messages(), std::vector<std::string>{test.message});
            EXPECT_FALSE(ran());
        }
        // A refusal message must give exactly one "is not started" log line, while the
        // missing-program case and the case that runs give none.
        const bool refused = test.message.find("未启动") != std::string::npos;
        EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                                [](const std::string& line) {
                                    return line.find("is not started") != std::string::npos;
                                }),
                  refused ? 1 : 0);
        window->shutdown();
    }
    ::chmod(folder.c_str(), 0700);
    // The sink captures a local vector, so it is cleared before the vector goes out of scope.
    platform::setLogSink({});
}

// A throwaway account in a throwaway group, for as long as the object lives (root only).
class SecondAccount {
public:
    // Both names carry the process id. made_ is true only when groupadd and then useradd both
    // succeed, the && stopping after a failure.
    SecondAccount()
        : name_("vamo-member-" + std::to_string(::getpid())),
          group_("vamo-station-" + std::to_string(::getpid())) {
        made_ = std::system(("groupadd " + group_ + " && useradd --no-create-home --no-user-group --groups "
                             + group_ + " --shell /usr/sbin/nologin " + name_)
                                .c_str())
                == 0;
    }
    // Both removals run, joined by a semicolon, whatever the constructor achieved; the result is
    // ignored.
    ~SecondAccount() {
        [[maybe_unused]] const int removed =
            std::system(("userdel " + name_ + "; groupdel " + group_).c_str());
    }
    SecondAccount(const SecondAccount&) = delete;
    SecondAccount& operator=(const SecondAccount&) = delete;

    bool made() const { return made_; }
    uid_t uid() const { return ::getpwnam(name_.c_str())->pw_uid; }
    gid_t primaryGroup() const { return ::getpwnam(name_.c_str())->pw_gid; }
    gid_t stationGroup() const { return ::getgrnam(group_.c_str())->gr_gid; }

    // Runs `body` in a child process as this account, member of the station's group; whether it returned
    // true.
    template <typename Body>
    bool run(Body body) const {
        // The ids are looked up before fork, so the child only makes system calls.
        const uid_t user = uid();
        const gid_t groups[] = {primaryGroup(), stationGroup()};
        const pid_t child = ::fork();
        if (child == 0) {
            // Supplementary groups and gid are set before uid because the process can no longer
            // change its groups once it has given up root.
            const bool switched =
                ::setgroups(2, groups) == 0 && ::setgid(groups[0]) == 0 && ::setuid(user) == 0;
            ::_exit(switched && body() ? 0 : 1);
        }
        // True only for a normal exit with code 0, which the child gives only when the switch and
        // the body both succeeded.
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    std::string name_;
    std::string group_;
    bool made_ = false;
};

// Writes `text` into a new file as the running account (plain system calls: it runs in a forked child).
bool writeNewFile(const std::filesystem::path& file, const std::string& text, mode_t mode) {
    // O_EXCL makes the write fail on an existing file, so nothing already there can be
    // overwritten.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close(-1) fails after a failed open, giving false; fchmodat sets the full mode, since the
    // umask may have cleared bits from the one given to open.
    return ::close(fd) == 0 && written && ::fchmodat(AT_FDCWD, file.c_str(), mode, 0) == 0;
}

// A member of the station's group plants programs wherever the group may write, and switches uploading
// on in a station whose settings nobody has written yet: the station runs none of them.
TEST_F(ServerLinkWindow, AMemberOfTheStationsGroupCannotMakeTheStationRunItsProgram) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a second account (useradd)";
    }
    const SecondAccount member;
    ASSERT_TRUE(member.made()) << "useradd failed";
    // The station folder as the package has it: the station's account (here root) and its group.
    for (const auto& [folder, mode] :
         {std::pair{station.folder(), 03770}, std::pair{station / "shangchuan", 02770}}) {
        ASSERT_EQ(::chown(folder.c_str(), 0, member.stationGroup()), 0);
        ASSERT_EQ(::chmod(folder.c_str(), static_cast<mode_t>(mode)), 0);
    }
    const std::string program = markingProgram();
    // The member plants a program in each folder and a sys_set.ini that switches uploading on.
    EXPECT_TRUE(member.run([&] {
        return writeNewFile(station / "shangchuan/uplink", program, 0775)
               && writeNewFile(station / "uplink", program, 0755)
               && writeNewFile(station / "sys_set.ini", "[系统参数1]\n数据上传=1\n", 0664);
    })) << "the member could plant its programs and switch uploading on";

    started();
    const std::string planted = (station / "uplink").string();
    // The program in the program folder is refused for its owner, the member's uid, before its
    // modes are considered.
    EXPECT_EQ(dialogs.messages(),
              std::vector<std::string>{"up_Error: 上传程序 " + planted + " 未启动: " + planted
                                       + " 属于其他账户 (uid " + std::to_string(member.uid()) + ")|"});
    EXPECT_FALSE(ran());
    window->shutdown();
}

TEST_F(ServerLinkWindow, StationConfigurationOpensOnlyWithTheFactoryCode) {
    station.write("sys_set.ini", "[系统参数1]\n数据上传=1\n");
    started();
    auto* button = control<QPushButton>("BitBtn_user_config");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    dialogs.shown.clear();
    // The answers are cancel, empty, a wrong code, the right code with a trailing space, and the
    // right code; only the last opens the form.
    for (const auto& answer :
         std::vector<std::optional<std::string>>{std::nullopt, "", "583", "40963517 ", "40963517"}) {
        dialogs.answerInput(answer);
        button->click();
    }
    EXPECT_EQ(std::count(forms.log.begin(), forms.log.end(), "stationConfiguration"), 1);
    // Each click shows the password prompt, so five prompts appear but the form opens once.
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
    // Keys absent from the file show the defaults, "1" and "无", and dwmc comes from the file.
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "第一检测站", "无", "无", "无", "无"}));
    std::vector<std::string> captions;
    for (const char* name : {"Edit_dwid", "Edit_dwmc", "Edit_ccbh", "Edit_sbbh", "Edit_sbmc", "Edit_hjwd"}) {
        auto* field = dialog.findChild<QLineEdit*>(name);
        ASSERT_NE(field, nullptr) << name;
        // The fields sit in a form layout that is the second item of the dialog's layout, which is
        // how each caption is found.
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
    // Confirm writes the keys and hides the dialog. The file keeps its LF line ends, with dwmc
    // updated in place and the other keys following in fixed order.
    dialog.findChild<QPushButton*>("Button_qr")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(station.read("shangchuan/pz_set.ini"),
              "[SC_Flag]\nEnd_Flag=1\n[peizhi_set]\ndwmc=第二检测站\ndwid=17\n"
              "ccbh=F-001\nsbbh=S-9\nsbmc=压力机\nhjwd=21\n");
}

} // namespace
} // namespace vamo::host::testing
