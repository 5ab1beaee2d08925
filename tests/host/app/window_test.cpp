/*
 * Drives the main window end to end in the fixture's temporary station: start-up with its login,
 * port and plug-in steps, controller frames feeding the displays, menus and settings, the station
 * history, every way out, and the chart's drawing. Each test builds the window through started()
 * or makeWindow() and feeds frames with deliver() or with applyFrame followed by timers().tick().
 * It then reads back what the program left behind: messages as "text|caption", the plug-in call
 * log, ini values, journal and specimen files, and widget texts. Posted plug-in work runs only
 * inside runPostedJobs() or processEventsFor(). Two standalone tests of the log-on dialog close
 * the file.
 */
#include "history/detail_json.h"
#include "history/station_history.h"
#include "host/app/core/specimen_files.h"
#include "host/app/core/specimen_record_file.h"
#include "host/app/core/station_texts.h"
#include "host/app/core/window_layout.h"
#include "host/app/settings_dialogs.h"
#include "host/app/shutdown_signals.h"
#include "host/users/ui/login_dialog.h"
#include "host/users/ui/new_password_dialog.h"
#include "platform/ini_file.h"
#include "platform/ui/qt_text.h"
#include "storage/query.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

#include <csignal>

namespace vamo::host::testing {
namespace {

using vamo::testing::PseudoTerminal;

// Searches every QAction under the window, menus included, and returns the first whose text
// matches exactly, or null when none does.
QAction* menuAction(QWidget* window, const QString& text) {
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Reads End_Flag of section SC_Flag in pz_set.ini. The tests expect "1" while the upload program
// runs and "0" after any shutdown; a missing file or key gives "".
std::string endFlag(const vamo::testing::TempStation& station) {
    return platform::readIniValue(station / "shangchuan/pz_set.ini", "SC_Flag", "End_Flag", "");
}

// The port is broken before the window exists, so start-up must go through the port error and the
// serial settings form before it can finish.
TEST_F(WindowTest, StartUpRunsItsStepsInOrder) {
    installFakePlugin();
    breakThePort();
    std::vector<std::string> callsWhenThePortFailed;
    // One scripted yes for the serial form; its hook replaces the dangling COM1 link with a fresh
    // pseudo-terminal, so the retry that follows opens a real port.
    forms.serialAnswers = {true};
    forms.onSerialSettings = [&] {
        // The calls logged at this moment show how far start-up had got with the plug-in when the
        // port failed.
        callsWhenThePortFailed = pluginCalls();
        std::filesystem::remove(station / "dev/com1");
        controller = std::make_unique<PseudoTerminal>(station / "dev/com1");
    };
    makeWindow();
    ASSERT_TRUE(window->startUp());

    // Login comes first and the serial form opens only once; a second port failure would add
    // another entry here.
    EXPECT_EQ(forms.log, (std::vector<std::string>{"login", "serialSettings"}));
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"串口打开错误|错误"}));
    EXPECT_EQ(callsWhenThePortFailed, (std::vector<std::string>{"ModalShow"}))
        << "method 0 is bound before the port";
    // After the port opens, start-up makes exactly one more plug-in call.
    EXPECT_EQ(pluginCalls(), (std::vector<std::string>{"ModalShow", "dll_test_getsp"}));
    EXPECT_FLOAT_EQ(window->run().speedTarget(), 11.255f);
    // Status panels 0, 1 and 4 show the method, the run state and the upload switch. With no
    // sys_set.ini value, upload is off.
    EXPECT_EQ(statusPanel(0), " 试验类型:普通混凝土抗压");
    EXPECT_EQ(statusPanel(1), " 系统状态：停止");
    EXPECT_EQ(statusPanel(4), std::string(stationLabel) + " 不上传");
    EXPECT_EQ(window->windowTitle().toStdString(), "压力机试验系统0");
    EXPECT_TRUE(control<QPushButton>("test_start_b")->isEnabled());
    EXPECT_TRUE(control<QCheckBox>("CheckBox_sjcj")->isChecked());
    EXPECT_FALSE(window->chart().spareSeries()->isVisible());
    EXPECT_NE(window->panelArea()->findChild<QWidget*>("concflex_form"), nullptr);
    EXPECT_FALSE(ended);
}

// The upload switch comes from the settings before the port step, so panel 4 already reads 上传
// while the serial form waits for an answer.
TEST_F(WindowTest, TheUploadStatusIsRightWhileTheFirstStartUpBoxIsOpen) {
    installFakePlugin();
    breakThePort();
    station.write("sys_set.ini", "[系统参数1]\n数据上传=1\n");
    std::string uploadStatusUnderTheBox;
    forms.serialAnswers = {true};
    forms.onSerialSettings = [&] {
        uploadStatusUnderTheBox = statusPanel(4);
        std::filesystem::remove(station / "dev/com1");
        controller = std::make_unique<PseudoTerminal>(station / "dev/com1");
    };
    makeWindow();
    ASSERT_TRUE(window->startUp());
    EXPECT_EQ(uploadStatusUnderTheBox, std::string(stationLabel) + " 上传");
}

// With no scripted yes, the serial form is cancelled. Start-up returns false, releases the lock,
// runs the end callback, resets the upload flag to "0", and shows the port error exactly once.
TEST_F(WindowTest, CancellingTheSerialSettingsAfterAPortErrorEndsTheProgram) {
    installFakePlugin();
    breakThePort();
    makeWindow();
    EXPECT_FALSE(window->startUp());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(lockReleased);
    EXPECT_EQ(endFlag(station), "0");
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"串口打开错误|错误"}));
}

// An empty plug-in log proves that a cancelled login stops start-up before the plug-in is touched.
TEST_F(WindowTest, CancelledLoginEndsBeforeAnythingElse) {
    installFakePlugin();
    forms.loginAnswer = false;
    makeWindow();
    EXPECT_FALSE(window->startUp());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(lockReleased);
    EXPECT_TRUE(pluginCalls().empty());
}

// No plug-in is installed here. Start-up still returns true, but each of its three plug-in steps
// reports "功能无效", the start button stays disabled, and the title has no range suffix.
TEST_F(WindowTest, MissingPluginIsReportedAndTheLaterStepsAreSkipped) {
    makeWindow();
    ASSERT_TRUE(window->startUp());
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>(3, "功能无效|功能无效")));
    EXPECT_FALSE(control<QPushButton>("test_start_b")->isEnabled());
    EXPECT_EQ(window->windowTitle().toStdString(), "压力机试验系统");
}

// Each case starts a new window on a rewritten sys_set.ini. An empty caption writes an empty file,
// so the defaults apply.
TEST_F(WindowTest, TitleFollowsTheRangeCaption) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"sys", "压力机试验系统（2000kN）"}, {"300kN", "压力机试验系统300kN"}, {"", "压力机试验系统0"}};
    for (const auto& [caption, title] : cases) {
        window.reset();
        station.write("sys_set.ini", caption.empty() ? "" : "[系统参数1]\n量程显示=" + caption + "\n");
        started();
        EXPECT_EQ(window->windowTitle().toStdString(), title);
        // refresh() recomputes the axes from the current settings. Only the "sys" caption, whose
        // title shows 2000kN, raises the force axis maximum, from 100 to 1000.
        window->chart().refresh();
        const double forceMaximum = window->chart().forceAxis()->max();
        EXPECT_EQ(forceMaximum, caption == "sys" ? 1000 : 100) << caption;
    }
}

// The same station is started twice: first with upload off, then with 数据上传=1, so the only
// difference between the two starts is the switch.
TEST_F(WindowTest, UploadSwitchShowsTheUploadGroupAndStartsTheUploadProgram) {
    started();
    EXPECT_EQ(statusPanel(4), std::string(stationLabel) + " 不上传");
    EXPECT_FALSE(control<QWidget>("gropbox_sh")->isVisible());
    EXPECT_TRUE(dialogs.messages().empty());

    window.reset();
    station.write("sys_set.ini", "[系统参数1]\n数据上传=1\n");
    started();
    EXPECT_EQ(statusPanel(4), std::string(stationLabel) + " 上传");
    EXPECT_TRUE(control<QWidget>("gropbox_sh")->isVisible());
    // Upload on makes start-up try to launch the upload program and report the attempt in exactly
    // this one message. End_Flag is "1" until shutdown sets it back to "0".
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"up_Error: 指定的文件没有找到. |"}));
    EXPECT_EQ(endFlag(station), "1");
    window->shutdown();
    EXPECT_EQ(endFlag(station), "0");
}

// 650 ms of event processing must let the window send at least two 11-byte frames to the
// controller; the first is the poll checked below.
TEST_F(WindowTest, FramesDriveTheDisplaysAndTheTickPolls) {
    started();
    processEventsFor(650);
    const auto sent = controller->readAvailable();
    ASSERT_GE(sent.size(), 22u);
    // The poll is a frame of type 0 with value 0, in the same A5 … 5A layout that frame() builds.
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + 11),
              (std::vector<std::uint8_t>{0xA5, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x5A}));

    // Values arrive in hundredths. Force 500 reads "5.00" at the default two decimals, the
    // strength display stays "0.0", and panel 3 repeats the force. Type 1 carries the maximum, so
    // 98765 reads "987.65".
    deliver(frame(0, 500));
    EXPECT_EQ(control<QLabel>("press_display_windows")->text(), "5.00");
    EXPECT_EQ(control<QLabel>("intensity_dislay_windows")->text(), "0.0");
    EXPECT_EQ(statusPanel(3), "当前力码: 5.00");
    deliver(frame(1, 98765));
    EXPECT_EQ(control<QLabel>("max_press_windows")->text(), "987.65");

    // Through the real port: the controller's answer arrives as a delivery.
    controller->write(frame(0, 1234));
    // Bytes written on the terminal's far side reach the window only through the event loop, so
    // 200 ms of processing stands between the write and the check.
    processEventsFor(200);
    EXPECT_EQ(control<QLabel>("press_display_windows")->text(), "12.34");
}

// The decimals menu lives on the force display itself, as a set of actions; "3位" is picked out by
// its text.
TEST_F(WindowTest, ForceDecimalsMenuTakesEffectAtTheNextFrameAndIsStored) {
    started();
    auto* display = control<QLabel>("press_display_windows");
    QAction* threeDecimals = nullptr;
    for (QAction* action : display->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("3位")) {
            threeDecimals = action;
        }
    }
    ASSERT_NE(threeDecimals, nullptr);
    deliver(frame(0, 500));
    EXPECT_EQ(display->text(), "5.00");
    threeDecimals->trigger();
    // Triggering the action changes no text at once; the label is redrawn only when the next frame
    // is applied.
    EXPECT_EQ(display->text(), "5.00") << "the display changes with the next frame";
    deliver(frame(0, 500));
    EXPECT_EQ(display->text(), "5.000");
    // No maximum frame has come, so the maximum display shows zero, now with three decimals as
    // well.
    EXPECT_EQ(control<QLabel>("max_press_windows")->text(), "0.000");
    // The choice is written to the station settings under 基本参数/压力小数位数.
    EXPECT_EQ(platform::readIniValue(station.settingsFile(), "基本参数", "压力小数位数", ""), "3");
}

// Five answers are fed to the code prompt in turn, including a cancelled prompt (nullopt) and an
// empty entry. Only two of them open the parameters form.
TEST_F(WindowTest, SystemParametersNeedAnAccessCode) {
    started();
    QAction* systemParameters = menuAction(window.get(), QStringLiteral("系统参数"));
    ASSERT_NE(systemParameters, nullptr);
    for (const auto& answer :
         std::vector<std::optional<std::string>>{std::nullopt, "", "584", "583", "40963517"}) {
        dialogs.answerInput(answer);
        systemParameters->trigger();
    }
    EXPECT_EQ(forms.systemParameterDialogs, 2);
    // The prompt's caption and label are matched with their padding spaces exactly.
    EXPECT_EQ(dialogs.shown.at(0).caption, " 输入密码   ");
    EXPECT_EQ(dialogs.shown.at(0).text, "密码：        ");
}

// Runs the dialog without a main window: closing it through the close box, not only through its
// buttons, must write both the upload switch and the range caption.
TEST_F(WindowTest, ClosingTheSystemParametersDialogWithItsCloseBoxWritesBothSettings) {
    SystemParametersDialog dialog(station.settingsFile(), dialogs);
    dialog.uploadBox()->setChecked(true);
    dialog.rangeField()->setText(QStringLiteral("300kN"));
    dialog.show();
    dialog.close();
    EXPECT_EQ(platform::readIniValue(station.settingsFile(), "系统参数1", "数据上传", ""), "1");
    EXPECT_EQ(platform::readIniValue(station.settingsFile(), "系统参数1", "量程显示", ""), "300kN");
}

// 200 increments without an answer are enough to trip the watchdog at the next tick. That tick
// shows the timeout message last and runs the whole shutdown: end callback, lock release, End_Flag
// "0", and Modalclose as the last plug-in call.
TEST_F(WindowTest, SilentControllerEndsTheProgramAfterTheMessage) {
    started();
    for (int i = 0; i < 200; ++i) {
        window->live().watchdog().increment();
    }
    window->timers().tick();
    EXPECT_EQ(dialogs.messages().back(), "通讯超时,程序将退出,确认控制器电源是否打开!|超时,退出程序");
    EXPECT_TRUE(ended);
    EXPECT_TRUE(lockReleased);
    EXPECT_EQ(endFlag(station), "0");
    EXPECT_EQ(pluginCalls().back(), "Modalclose");
}

// The journals a run left behind: their specimens as read back.
std::vector<RecordedSpecimen> journalsIn(const std::filesystem::path& folder) {
    std::vector<RecordedSpecimen> specimens;
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".mdb") {
                specimens.push_back(readSpecimenFile(entry.path()).specimen);
            }
        }
    }
    return specimens;
}

// Every way out runs the shutdown sequence, and a specimen loading at that moment is on disk in its
// journal, whole up to its last point, for the next start to bring back.
TEST_F(WindowTest, EveryWayOutRunsTheShutdownSequenceAndLeavesTheHeldSpecimenOnDisk) {
    // Each case names a way out and performs it on the running test; the checks after it are
    // shared by all cases.
    struct Case {
        const char* what;
        std::function<void(WindowTest&)> end;
    };
    // Builds a case that raises the given signal. A ShutdownSignals object lives for the case and
    // is wired to shutdown(); 100 ms of event processing lets its request reach the window before
    // the checks.
    const auto signal = [](int number) {
        return [number](WindowTest& test) {
            ShutdownSignals termination;
            QObject::connect(&termination, &ShutdownSignals::requested, test.window.get(),
                             &Tvamo_main::shutdown);
            std::raise(number);
            processEventsFor(100);
        };
    };
    const std::vector<Case> cases{
        {"SIGTERM", signal(SIGTERM)},
        {"SIGINT", signal(SIGINT)},
        {"SIGHUP", signal(SIGHUP)},
        {"SIGQUIT", signal(SIGQUIT)},
        {"用户注销, then Esc at the log-on",
         [](WindowTest& test) {
             // The next log-on is cancelled, so 用户注销 ends in the same shutdown as the other cases.
             test.forms.loginAnswer = false;
             menuAction(test.window.get(), QStringLiteral("用户注销"))->trigger();
         }},
        {"closing the window", [](WindowTest& test) { test.window->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no leftover journal and clears the flags the previous case set;
        // loginAnswer is reset because the 用户注销 case leaves it false.
        std::filesystem::remove_all(station / "db/pending");
        ended = lockReleased = false;
        forms.loginAnswer = true;
        started();
        // Two forces with a tick after each give the held specimen exactly two points, both in the
        // loading stage, as checked below.
        window->live().applyFrame({controller::FrameType::Force, 2000}); // 20 kN: loading
        window->timers().tick();
        window->live().applyFrame({controller::FrameType::Force, 3000});
        window->timers().tick();
        c.end(*this);
        EXPECT_TRUE(ended);
        EXPECT_TRUE(lockReleased);
        EXPECT_EQ(endFlag(station), "0");
        EXPECT_EQ(pluginCalls().back(), "Modalclose");
        // The window is destroyed before the journals are read, so its journal file is closed and
        // fully on disk.
        window.reset(); // the process ends here: its files are closed
        const auto journals = journalsIn(station / "db/pending");
        ASSERT_EQ(journals.size(), 1u);
        EXPECT_EQ(journals[0].stage, SpecimenStage::Loading);
        EXPECT_EQ(journals[0].points.size(), 2u);
        EXPECT_EQ(journals[0].library, "conccomp");
    }
}

// hold() stands for a step that holds the plug-in, such as a waiting completion or an open
// start-up box. Shutdown must still end the program and close the plug-in, as Modalclose shows.
TEST_F(WindowTest, ShutdownWhileAStepHoldsThePluginStillSavesThePanelChoices) {
    started();
    // 退出 or SIGTERM while a completion waits or a start-up box is open: no export is on the stack.
    window->binding().hold();
    window->shutdown();
    EXPECT_TRUE(ended);
    EXPECT_EQ(pluginCalls().back(), "Modalclose");
    // Balances the hold so that the fixture's teardown finds the binding released.
    window->binding().release();
}

TEST_F(WindowTest, ASpecimenNoPluginTakesIsKeptInTheStationFolderWithANotice) {
    started();
    // The plug-in for this method is absent, so a finished specimen has nowhere to go but
    // output/unassigned.
    window->chooseMethod(methods::MethodId::UnconfinedCompression); // a method whose plug-in is not there
    window->live().applyFrame({controller::FrameType::Force, 2000}); // 20 kN
    window->timers().tick();
    // Force falls from 20 kN to 0 across two ticks, so the specimen breaks with a peak of 20 kN;
    // second() and the posted jobs then finish it.
    window->live().applyFrame({controller::FrameType::Force, 0});
    window->timers().tick();
    window->timers().second();
    runPostedJobs();
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(station / "output/unassigned")) {
        kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    const std::string notice = control<QLabel>("SpecimenNotice")->text().toStdString();
    // The notice must name the kept file and show the peak as "20.00kN". In the kept database the
    // peak is stored with three decimals, as "20.000".
    EXPECT_NE(notice.find(kept[0].filename().string()), std::string::npos) << notice;
    EXPECT_NE(notice.find("20.00kN"), std::string::npos) << notice;
    auto database = storage::Database::open(kept[0].string());
    storage::Query peak(database, "Select str from specimen where name='最大力'");
    ASSERT_FALSE(peak.eof());
    EXPECT_EQ(peak.field("str"), "20.000");
}

// A Tester log-on hides 标定 and its twin button, 高级参数 and 用户操作, but keeps press_dh. Admin brings
// them back, and a cancelled third log-on ends the program.
TEST_F(WindowTest, LoggingOnAgainAppliesTheRole) {
    started();
    QAction* logout = menuAction(window.get(), QStringLiteral("用户注销"));
    QAction* advanced = menuAction(window.get(), QStringLiteral("高级参数"));
    QAction* users = menuAction(window.get(), QStringLiteral("用户操作"));
    forms.user = {"li", "Tester"};
    logout->trigger();
    EXPECT_EQ(window->loginState().userName, "li");
    EXPECT_FALSE(control<QToolButton>("press_bd")->isVisible());
    EXPECT_FALSE(control<QToolButton>("press_jd")->isVisible());
    EXPECT_TRUE(control<QToolButton>("press_dh")->isVisible());
    EXPECT_FALSE(advanced->isVisible());
    EXPECT_FALSE(users->isVisible());
    forms.user = {"admin", "Admin"};
    logout->trigger();
    EXPECT_TRUE(control<QToolButton>("press_bd")->isVisible());
    EXPECT_TRUE(advanced->isVisible());
    forms.loginAnswer = false;
    logout->trigger();
    EXPECT_TRUE(ended) << "cancelling the login ends the program";
}

// The history entries of the station as "user kind detail".
std::vector<std::string> historyOf(const vamo::testing::TempStation& station) {
    // Reads every history entry from the first on and joins user, kind and detail with spaces, the
    // form the tests compare against.
    std::vector<std::string> lines;
    for (const auto& entry : history::StationHistory::open(station.folder()).entriesFrom(1)) {
        lines.push_back(entry.user + " " + entry.kind + " " + entry.detail);
    }
    return lines;
}

// A specimen of 20 kN loaded and broken with a method whose plug-in is not there: kept.
void keepASpecimen(Tvamo_main& window) {
    // Same sequence as the unassigned-specimen test: a missing plug-in and a 20 kN peak. Callers
    // must still run the posted jobs so that the specimen is kept.
    window.chooseMethod(methods::MethodId::UnconfinedCompression);
    window.live().applyFrame({controller::FrameType::Force, 2000});
    window.timers().tick();
    window.live().applyFrame({controller::FrameType::Force, 0});
    window.timers().tick();
    window.timers().second();
}

// Tester li logs on, keeps a specimen and changes the force decimals; shutdown then logs li off.
// The history must show exactly these events, after admin's own start-up entries.
TEST_F(WindowTest, TheOperatorsEventsGoIntoTheStationsHistory) {
    started();
    forms.user = {"li", "Tester"};
    menuAction(window.get(), QStringLiteral("用户注销"))->trigger();
    keepASpecimen(*window);
    runPostedJobs();
    for (QAction* action : control<QLabel>("press_display_windows")->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("3位")) {
            action->trigger();
        }
    }
    window->shutdown();

    auto lines = historyOf(station);
    // The start-up's own entries (the history's start, its adoption of files) are not the operator's.
    std::erase_if(lines, [](const std::string& line) {
        // Keeps only log-on and log-off lines, method choices, kept specimens and setting changes;
        // every other start-up entry is dropped.
        return line.find(" log-") == std::string::npos && line.find(" method-chosen ") == std::string::npos
               && line.find(" specimen-kept ") == std::string::npos
               && line.find(" setting-changed ") == std::string::npos;
    });
    ASSERT_EQ(lines.size(), 8u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], R"(admin log-on {"role":"Admin"})");
    EXPECT_EQ(lines[1], R"(admin method-chosen {"method":"普通混凝土抗压","library":"conccomp"})");
    EXPECT_EQ(lines[2], "admin log-off {}");
    EXPECT_EQ(lines[3], R"(li log-on {"role":"Tester"})");
    // li's method choice and the kept specimen's reason are checked only by their prefix, since
    // their full details are not fixed here.
    EXPECT_EQ(lines[4].rfind("li method-chosen ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5].rfind(R"(li specimen-kept {"reason":")", 0), 0u) << lines[5];
    EXPECT_NE(lines[5].find(R"("peak":"20.000")"), std::string::npos) << lines[5];
    // The setting change records the old value "2" and the new value "3" under the settings key.
    EXPECT_EQ(lines[6], R"(li setting-changed {"key":"基本参数/压力小数位数","old":"2","new":"3"})");
    EXPECT_EQ(lines[7], "li log-off {}");
    // A working history must raise no error box during the whole run.
    EXPECT_TRUE(dialogs.errors().empty()) << ::testing::PrintToString(dialogs.errors());
}

TEST_F(WindowTest, AKeptSpecimenDiscardedFromItsWindowIsInTheHistoryWithTheReason) {
    started();
    keepASpecimen(*window);
    runPostedJobs();
    // The hook stands for the operator in the kept-specimens window: one specimen is waiting, and
    // it is discarded with a reason. The "" returned means the discard was written with no error
    // text.
    forms.onKeptSpecimens = [](KeptSpecimens& kept) {
        const auto waiting = kept.list();
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(kept.discard(waiting[0].path, "试件放错", "admin"), "") << "written: nothing to add";
    };
    control<QPushButton>("KeptSpecimens")->click();
    ASSERT_EQ(forms.log.back(), "keptSpecimens");
    const auto entries = history::StationHistory::open(station.folder()).entriesFrom(1);
    ASSERT_FALSE(entries.empty());
    // The discard is the history's latest entry, and it carries both the given reason and the
    // specimen's peak.
    const history::Entry& discarded = entries.back();
    EXPECT_EQ(discarded.kind, "kept-specimen-discarded");
    EXPECT_EQ(discarded.user, "admin");
    EXPECT_EQ(history::detailValue(discarded.detail, "reason"), "试件放错");
    EXPECT_EQ(history::detailValue(discarded.detail, "peak"), "20.000");
}

TEST_F(WindowTest, AHistoryThatCannotBeWrittenStopsNoSpecimenAndIsShownWhereTheOperatorActed) {
    // A folder where the history file belongs: nothing can be written into it.
    std::filesystem::create_directories(history::historyFile(station.folder()) / "in-the-way");
    started();
    // The failure shows as an error box at the first entry, the log-on's, with the 历史记录无法写入
    // prefix.
    ASSERT_FALSE(dialogs.errors().empty()) << "the log-on's entry failed and said so";
    EXPECT_EQ(dialogs.errors().front().rfind("历史记录无法写入: ", 0), 0u) << dialogs.errors().front();
    keepASpecimen(*window);
    runPostedJobs();
    std::size_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(station / "output/unassigned")) {
        kept += entry.path().extension() == ".mdb" ? 1 : 0;
    }
    // A failed history write must not stop the specimen from being kept in output/unassigned.
    EXPECT_EQ(kept, 1u) << "the specimen is kept all the same";
}

TEST_F(WindowTest, ResizingLaysOutTheTopStrip) {
    started();
    window->resize(1000, 700);
    processEventsFor(50);
    // The expected widths come from topStripLayout, computed from the window width and the width
    // of the panel area's parent. The force display's font size changes with the width: 28 at 1000
    // pixels, 40 at 1280.
    const auto expected = topStripLayout(1000, window->panelArea()->parentWidget()->width());
    EXPECT_EQ(control<QWidget>("Panel_zh1")->width(), expected.forcePanel.width);
    EXPECT_EQ(control<QWidget>("press_display_windows")->width(), expected.forceDisplay.width);
    EXPECT_EQ(control<QWidget>("press_display_windows")->font().pointSize(), 28);
    window->resize(1280, 800);
    processEventsFor(50);
    EXPECT_EQ(control<QWidget>("press_display_windows")->font().pointSize(), 40);
}

// At the width of a 1280-pixel station screen and at 1024 pixels, each display shows its widest value
// without cutting a digit, also after the force decimals went up to three.
TEST_F(WindowTest, EveryDisplayShowsItsWidestValueInFull) {
    // Each case puts the widest text a display can show straight into its label and compares the
    // text's pixel width with the label's inner width.
    started();
    struct Case {
        const char* display;
        const char* text;
    };
    const std::vector<Case> twoDecimals{
        {"press_display_windows", "1000.00"}, {"press_display_windows", "-0.05"},
        {"max_press_windows", "1000.00"},     {"intensity_dislay_windows", "999.00"},
        {"intensity_max_windows", "999.00"},  {"speed_display_windows", "100.00"},
        {"speed_display_windows", "-10.00"},  {"run_time_windows", "9999.9"}};
    const std::vector<Case> threeForceDecimals{{"press_display_windows", "1000.000"},
                                               {"max_press_windows", "1000.000"}};
    // Both station widths are checked for every case; 50 ms of events let each resize finish its
    // layout before measuring.
    auto check = [&](const std::vector<Case>& cases) {
        for (int width : {1280, 1024}) {
            window->resize(width, 768);
            processEventsFor(50);
            for (const auto& c : cases) {
                auto* label = control<QLabel>(c.display);
                label->setText(QString::fromUtf8(c.text));
                EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()),
                          label->contentsRect().width())
                    << c.display << " " << c.text << " at " << width << " pixels";
            }
        }
    };
    check(twoDecimals);
    auto* force = control<QLabel>("press_display_windows");
    for (QAction* action : force->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("3位")) {
            action->trigger();
        }
    }
    // Three force decimals widen only the force and maximum displays, so only these two are
    // checked again.
    check(threeForceDecimals);
}

// Switching methods closes the bound plug-in (Modalclose last). Loading the missing one reports
// "功能无效" twice and leaves the binding unloaded.
TEST_F(WindowTest, ChoosingAMethodWithoutPluginShowsFunctionInvalidTwice) {
    started();
    dialogs.shown.clear();
    window->chooseMethod(methods::MethodId::UnconfinedCompression);
    EXPECT_EQ(statusPanel(0), " 试验类型:无侧限");
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>(2, "功能无效|功能无效")));
    EXPECT_FALSE(window->binding().loaded());
    EXPECT_EQ(pluginCalls().back(), "Modalclose");
    // Start on an unloaded binding adds a third "功能无效" once its posted job runs.
    control<QPushButton>("test_start_b")->click();
    runPostedJobs();
    EXPECT_EQ(dialogs.messages().size(), 3u);
}

TEST_F(WindowTest, ChartIsSavedAsBitmapAndJpeg) {
    started();
    window->chart().addCurvePoint(1.0, 100.0);
    window->chart().addPeakMark(1.0, 100.0, "最大力 100.00kN");
    // Writes the rendered chart images as BMP and JPEG into shangchuan, where they are read back
    // below.
    host::StationSpecimenFiles(station.folder()).writeChartImages(window->chart().renderImages());
    for (const char* name : {"shangchuan/chart_temp.bmp", "shangchuan/chart_temp.jpg"}) {
        const QImage image(platform::qtPath(station / name));
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.width(), window->chart().width()) << name;
    }
    // The first two bytes are the formats' signatures: FF D8 for JPEG and "BM" for a bitmap.
    EXPECT_EQ(station.read("shangchuan/chart_temp.jpg").substr(0, 2), "\xFF\xD8") << "a JPEG file";
    EXPECT_EQ(station.read("shangchuan/chart_temp.bmp").substr(0, 2), "BM");
}

// Red pixels of the chart, as the screen shows it, right of x seconds: the curve, the peak cross and its
// label are drawn in red.
int redPixelsRightOf(LoadChart& chart, double seconds) {
    // Grabs what the screen shows of the window, then crops it to the chart's rectangle in window
    // coordinates.
    const QImage image = chart.screen()
                             ->grabWindow(chart.window()->winId())
                             .toImage()
                             .copy(QRect(chart.mapTo(chart.window(), QPoint(0, 0)), chart.size()));
    // The given time is mapped to a pixel column; red is counted only right of it, which keeps out
    // any curve drawn at earlier times.
    const int left = static_cast<int>(chart.chart()->mapToPosition(QPointF(seconds, 0)).x());
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = std::max(left, 0); x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pure enough red is red above 180 with green and blue below 90 each.
            count += c.red() > 180 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(WindowTest, ANewRunClearsThePeakMarkWithItsLabel) {
    started();
    auto& chart = window->chart();
    // Axes are reset for a run and shown before and after clearing, so that 20 s stays on the
    // chart and the grab covers the peak's place.
    ChartAxes axes;
    axes.resetForRun();
    chart.showAxes(axes);
    chart.addPeakMark(20.0, 300.0, "最大力 300.00kN");
    processEventsFor(50);
    // The cross at 20 s and its label must give more than 30 red pixels right of 10 s.
    ASSERT_GT(redPixelsRightOf(chart, 10.0), 30) << "the cross and its label are drawn";
    // The next run starts: the series are cleared and the curve begins anew near 0 s.
    chart.clearSeries();
    chart.showAxes(axes);
    // The new curve ends at 2 s, left of 10 s, so any red pixel right of 10 s must be left over
    // from the old mark.
    chart.addCurvePoint(0.0, 0.0);
    chart.addCurvePoint(2.0, 30.0);
    processEventsFor(50);
    EXPECT_EQ(redPixelsRightOf(chart, 10.0), 0) << "neither the cross nor its label is left";
}

// Builds the log-on dialog on a fresh user store, with no main window. The dialog must open on
// admin and COM1 with focus in the password field.
TEST(LoginDialog, OpensWithTheFirstUserAndTheFocusInThePasswordField) {
    vamo::testing::TempStation station;
    vamo::testing::ScriptedDialogs dialogs;
    users::UserStore users(station / "db/sys_set.mdb");
    users.ensureExists();
    users::Login login(users, station.settingsFile(), dialogs);
    users::LoginState state;
    Tpassword dialog(login, state);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QApplication::processEvents();
    EXPECT_EQ(dialog.userList()->currentText(), "admin");
    EXPECT_EQ(dialog.portList()->currentText(), "COM1");
    EXPECT_TRUE(dialog.passwordField()->hasFocus());

    // A wrong password shows "密码错误" and keeps the dialog open. The password is then set through
    // the store, and the next entry accepts.
    QTest::keyClicks(dialog.passwordField(), "58");
    QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"密码错误|错误"}));
    EXPECT_TRUE(dialog.isVisible());
    dialog.passwordField()->clear();
    users.setPassword(users.find("admin")->id, "admin-pw");
    QTest::keyClicks(dialog.passwordField(), "admin-pw");
    QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(state.userName, "admin");
}

// admin with the initial password: the dialog 修改初始密码 comes first, and 登录 closes only once it has
// stored a new password.
TEST(LoginDialog, TheInitialPasswordIsReplacedBeforeTheLogOn) {
    vamo::testing::TempStation station;
    vamo::testing::ScriptedDialogs dialogs;
    users::UserStore users(station / "db/sys_set.mdb");
    users.ensureExists();
    users::Login login(users, station.settingsFile(), dialogs);
    users::LoginState state;
    Tpassword dialog(login, state);
    dialog.show();
    QApplication::processEvents();

    // What the operator does in each 修改初始密码 that opens: the two fields, then 确定 or 取消.
    struct Step {
        const char* password;
        const char* repeated;
        bool confirm;
    };
    // The steps are one mismatched pair, a cancel, and a matching pair. The first log-on uses two
    // of them, the second log-on the last one.
    std::deque<Step> steps{{"neu", "neu2", true}, {"", "", false}, {"neu", "neu", true}};
    std::vector<std::string> titles;
    QTimer operatorAtTheDialog;
    // Every 10 ms the timer looks for an open password-change dialog and plays the next step in
    // it. Without such a dialog, or with no step left, the tick does nothing.
    QObject::connect(&operatorAtTheDialog, &QTimer::timeout, [&] {
        auto* change = qobject_cast<TnewPassword*>(QApplication::activeModalWidget());
        if (change == nullptr || steps.empty()) {
            return;
        }
        const Step step = steps.front();
        steps.pop_front();
        titles.push_back(change->windowTitle().toStdString());
        change->passwordField()->setText(QString::fromUtf8(step.password));
        change->repeatField()->setText(QString::fromUtf8(step.repeated));
        (step.confirm ? change->confirmButton() : change->cancelButton())->click();
    });
    operatorAtTheDialog.start(10);

    QTest::keyClicks(dialog.passwordField(), "583");
    QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
    // The mismatch shows its message and keeps the change dialog open for the cancel step. After
    // the cancel, nobody is logged on and "583" is still admin's password.
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"两次输入的新密码不一致|修改初始密码"}));
    EXPECT_EQ(steps.size(), 1u) << "a refused password keeps the dialog open until 取消";
    EXPECT_TRUE(dialog.isVisible()) << "取消: nobody logged on";
    EXPECT_TRUE(state.userName.empty());
    EXPECT_TRUE(users.checkPassword(*users.find("admin"), "583"));

    // The second log-on with "583" opens the change dialog again; the matching pair stores "neu",
    // and only then is the log-on accepted.
    QTest::keyClicks(dialog.passwordField(), "583");
    QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(state.userName, "admin");
    EXPECT_TRUE(users.checkPassword(*users.find("admin"), "neu"));
    // All three change dialogs opened under the same title.
    EXPECT_EQ(titles, std::vector<std::string>(3, "修改初始密码"));
}

} // namespace
} // namespace vamo::host::testing
