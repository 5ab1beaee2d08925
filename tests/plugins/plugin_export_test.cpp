// The real plug-in libraries called through their exports, as the host calls them, on Qt's offscreen
// platform with a station folder of the test's own.
#include "history/group_hash.h"
#include "history/station_history.h"
#include "platform/dynamic_library.h"
#include "plugin_interface/exports.h"
#include "storage/database.h"
#include "storage/query.h"
#include "tests/plugins/tvamo_main.h"
#include "tests/support/temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

// The host's export: the plug-in hands the strength divisor to it.
std::vector<float> receivedDivisors;
// Has C linkage so the plug-ins find it by the name fget_s. It records every divisor in order, so
// a test can check the last one a plug-in reported, and hands back an empty string.
extern "C" const char16_t* fget_s(const float* divisor) noexcept {
    receivedDivisors.push_back(*divisor);
    return u"";
}

namespace {

using ModalShowFunction = decltype(::ModalShow);
using ModalcloseFunction = decltype(::Modalclose);
using ShParamFunction = decltype(::set_sh_param);
using SpeedFunction = decltype(::dll_test_getsp);
using StartFunction = decltype(::dll_test_start);
using StopFunction = decltype(::dll_test_stop);
using RestoreFunction = decltype(::dll_test_restore);
using PlacementFunction = decltype(::dll_test_placement);
using EndOneFunction = decltype(::dll_test_endone);

const std::filesystem::path& stationFolder() {
    // A function-local static, created on first call. The environment and every fixture share this
    // one folder for the whole run, and each fixture empties it rather than replacing it.
    static const vamo::testing::TempFolder folder;
    return folder.path();
}

// One QApplication and one station folder (named by VAMODESK_PROGRAM_FOLDER) for the whole run.
class QtStation : public ::testing::Environment {
public:
    void SetUp() override {
        // A platform already chosen in the environment is kept. Otherwise offscreen is used, so no
        // display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        ::setenv("VAMODESK_PROGRAM_FOLDER", stationFolder().c_str(), 1);
        // QApplication keeps referring to argc and argv while it lives, so they are members of the
        // environment rather than locals.
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    // Destroys the application while the environment object is still alive.
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    // A writable buffer, because argv is an array of char* rather than const char*.
    char name_[16] = "plugin_exports";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

// Registers the environment during static initialisation. gtest takes ownership and runs SetUp
// before the first test.
[[maybe_unused]] auto* const kQtStation = ::testing::AddGlobalTestEnvironment(new QtStation);

std::string todayCompact() {
    // Today's local date as eight digits, year then month then day. A fresh station's default
    // specimen number is this followed by "00001".
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Answers the modal message boxes that open, in order, and records their captions and texts.
class ModalAnswers {
public:
    explicit ModalAnswers(std::vector<QMessageBox::StandardButton> buttons) : buttons_(std::move(buttons)) {
        // The boxes are modal and open inside an export call that blocks. A 10 ms timer, serviced
        // while the box waits for input, is what lets the test click them.
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(10);
    }

    // One entry per answered box, in the order they were answered.
    QStringList seen; // "caption|text"

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Does nothing when no message box is modal, when the box still open is the one already
        // clicked, or when every answer has been used. Any further boxes stay open.
        if (box == nullptr || box == answered_ || next_ >= buttons_.size()) {
            return;
        }
        answered_ = box;
        seen.append(box->windowTitle() + "|" + box->text());
        // next_ advances so that the following box gets the next button in the list.
        box->button(buttons_[next_++])->click();
    }

    std::vector<QMessageBox::StandardButton> buttons_;
    std::size_t next_ = 0;
    // A QPointer turns null once the box is deleted, so a later box created at the same address is
    // not mistaken for the answered one.
    QPointer<QMessageBox> answered_;
    QTimer timer_;
};

// Types text into a widget key by key, as the operator would.
void typeInto(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Backspace is sent with its key code so the edit deletes a character. Every other
        // character travels only in the event text, with key 0.
        const int key = c == QChar('\b') ? Qt::Key_Backspace : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        // sendEvent delivers the event synchronously, so the widget's input filters and change
        // handlers have run by the time typeInto returns.
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// The object names and texts of the panel area's edits and lists, as the host reads them before it unloads
// the plug-in.
struct FieldTexts {
    // Parallel vectors: names[i] is the object name whose text is texts[i].
    std::vector<std::u16string> names;
    std::vector<std::u16string> texts;

    std::int32_t count() const { return static_cast<std::int32_t>(names.size()); }
    // The pointers point into the strings, so they stay valid only while this FieldTexts lives
    // unchanged.
    std::vector<const char16_t*> namePointers() const { return pointers(names); }
    std::vector<const char16_t*> textPointers() const { return pointers(texts); }

private:
    static std::vector<const char16_t*> pointers(const std::vector<std::u16string>& strings) {
        std::vector<const char16_t*> result;
        for (const auto& text : strings) {
            result.push_back(text.c_str());
        }
        return result;
    }
};

FieldTexts fieldTextsOf(const QWidget& area) {
    FieldTexts fields;
    // findChildren searches all descendants. Only line edits and combo boxes are kept; a combo box
    // reports its current text.
    for (const QObject* object : area.findChildren<QObject*>()) {
        QString text;
        if (const auto* edit = qobject_cast<const QLineEdit*>(object)) {
            text = edit->text();
        } else if (const auto* list = qobject_cast<const QComboBox*>(object)) {
            text = list->currentText();
        } else {
            continue;
        }
        // Unnamed controls are skipped because restore matches texts by object name.
        if (!object->objectName().isEmpty()) {
            fields.names.push_back(object->objectName().toStdU16String());
            fields.texts.push_back(text.toStdU16String());
        }
    }
    return fields;
}

class PluginExports : public ::testing::Test {
protected:
    template <typename Function, typename... Arguments>
    auto call(const char* name, Arguments... arguments) {
        // Function is the export's function type. Argument types are deduced at the call site, so
        // the literals passed must convert to the export's parameters.
        auto* function = library->function<Function>(name);
        EXPECT_NE(function, nullptr) << name;
        return function(arguments...);
    }

    void SetUp() override {
        std::error_code ignored;
        // Empties the shared folder so that files from earlier tests, such as group files or
        // sys_set.ini, do not leak in. The removal error is ignored.
        std::filesystem::remove_all(stationFolder(), ignored);
        std::filesystem::create_directories(stationFolder() / "db");
        std::filesystem::create_directories(stationFolder() / "output");
        // Every test starts with fresh db and output folders and a newly created temp_mdb1.mdb.
        vamo::storage::Database::create((stationFolder() / "db" / "temp_mdb1.mdb").string());
        // Cleared so that back() is always a divisor from this test.
        receivedDivisors.clear();
        host.resize(1000, 768);
        // The host is shown because a panel reports isVisible only when its ancestors are visible.
        host.show();
    }

    void TearDown() override {
        if (library) {
            // Modalclose runs while the library is still loaded, so the plug-in frees its panel
            // with its own code before reset unloads it. Tests that already unloaded leave library
            // null and skip this.
            call<ModalcloseFunction>("Modalclose");
            library.reset();
        }
    }

    void load(const std::string& name) {
        std::string error;
        library = vamo::platform::DynamicLibrary::load(
            std::filesystem::path(VAMO_STATION_DIR) / "dll" / (name + ".so"), &error);
        ASSERT_NE(library, nullptr) << error;
    }

    // Panel1 is handed over as an untyped pointer, and the plug-in builds its form inside it.
    void modalShow() { call<ModalShowFunction>("ModalShow", static_cast<void*>(host.Panel1)); }

    // The plug-ins tested here all name their form "concflex_form".
    QWidget* panel() const { return host.Panel1->findChild<QWidget*>("concflex_form"); }

    template <typename Widget>
    Widget* control(const char* name) const {
        // Returns nullptr when there is no panel, which is how the tests check that Modalclose
        // freed it.
        return panel() != nullptr ? panel()->findChild<Widget*>(name) : nullptr;
    }

    std::filesystem::path groupFile(const std::string& name) const {
        return stationFolder() / "output" / name;
    }

    Tvamo_main host;
    std::unique_ptr<vamo::platform::DynamicLibrary> library;
};

TEST_F(PluginExports, ModalShowShowsThePanelWithItsNamedControls) {
    load("conccomp");
    modalShow();
    QWidget* form = panel();
    ASSERT_NE(form, nullptr);
    // A plug-in class has no metaobject of its own that Qt could keep after the library is unloaded.
    EXPECT_STREQ(form->metaObject()->className(), "QWidget");
    EXPECT_TRUE(form->isVisible());
    // Docked at the corner of the area it was given.
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_EQ(form->size(), QSize(272, 1024));

    auto* title = control<QLabel>("StaticText_modal");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "普通混凝土抗压");
    auto* grid = control<QTableWidget>("StringGrid1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->rowCount(), 6); // three specimens
    EXPECT_EQ(grid->columnWidth(0), 85);
    EXPECT_EQ(grid->item(0, 1)->text(), " 力值 (kN)");
    EXPECT_EQ(grid->item(4, 0)->text(), "有效力值");
    EXPECT_NE(control<QGroupBox>("GroupBox1"), nullptr);

    for (const char* name : {"ComboBox_qddj", "ComboBox_sjql", "ComboBox_mj", "ComboBox_xzxs",
                             "ComboBox_ylsd", "ComboBox_sjks", "ComboBox_yssj"}) {
        auto* list = control<QComboBox>(name);
        ASSERT_NE(list, nullptr) << name;
        EXPECT_TRUE(list->isEditable()) << name;
    }
    auto* mode = control<QComboBox>("ComboBox_ddlx");
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(mode->isEditable());
    EXPECT_EQ(mode->currentText(), "单独试验");

    auto* number = control<QLineEdit>("Edit_bh");
    ASSERT_NE(number, nullptr);
    // A fresh station folder has no group yet, so numbering starts at 00001.
    EXPECT_EQ(number->text().toStdString(), todayCompact() + "00001");
    EXPECT_EQ(number->maxLength(), 127);
    EXPECT_EQ(control<QComboBox>("ComboBox_mj")->currentText(), "150*150*150");
    EXPECT_EQ(control<QComboBox>("ComboBox_mj")->count(), 7);
    // Speed is stress rate times area: 0.3 MPa/s on 150 x 150 mm gives 6750 N/s, shown as 6.75.
    EXPECT_EQ(control<QLabel>("speed")->text(), "6.75");
    EXPECT_EQ(control<QLabel>("Label_speed")->text(), "应力速度(Mpa/s)：");
    EXPECT_FALSE(control<QLabel>("Label_yssj")->isVisible()); // single testing: no delay
    EXPECT_FALSE(control<QComboBox>("ComboBox_yssj")->isVisible());

    ASSERT_FALSE(receivedDivisors.empty());
    // The divisor is the area over 1000 divided by the size factor: 22500 / 1000 / 1 = 22.5.
    EXPECT_FLOAT_EQ(receivedDivisors.back(), 22.5f);
}

TEST_F(PluginExports, ModalShowTwiceReusesThePanel) {
    load("conccomp");
    modalShow();
    QWidget* first = panel();
    control<QLineEdit>("Edit_bh")->setText("kept");
    modalShow();
    // A second ModalShow neither builds a second form nor loses text typed into the first.
    EXPECT_EQ(host.Panel1->findChildren<QWidget*>("concflex_form").size(), 1);
    EXPECT_EQ(panel(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(PluginExports, ModalcloseSavesTheSectionAndFreesThePanel) {
    load("conccomp");
    modalShow();
    call<ModalcloseFunction>("Modalclose");
    EXPECT_EQ(panel(), nullptr);
    // Modalclose writes the list choices to sys_set.ini in the station folder, under a section
    // named after the plug-in.
    EXPECT_EQ(fileText(stationFolder() / "sys_set.ini"),
              "[conccomp_menu]\nqddj=C15\nsjql=7\nmj=150*150*150\nxzxs=1\nylsd=0.3\nsjks=3\nddlx="
              "单独试验\nyssj=16\n");
    library.reset();

    load("conccomp"); // the saved choices come back after a reload
    modalShow();
    EXPECT_EQ(control<QComboBox>("ComboBox_qddj")->currentText(), "C15");
}

TEST_F(PluginExports, TypedKeysRunTheHandlersThroughTheFilters) {
    load("conccomp");
    modalShow();
    QLineEdit* stressRate = control<QComboBox>("ComboBox_ylsd")->lineEdit();
    // Puts the cursor after the default 0.3 so that typed keys are appended.
    stressRate->end(false);
    typeInto(stressRate, ".2x"); // a second "." and a letter are discarded
    // Only the 2 survives, and the speed follows: 0.32 x 22500 = 7200 N/s, shown as 7.20.
    EXPECT_EQ(stressRate->text(), "0.32");
    EXPECT_EQ(control<QLabel>("speed")->text(), "7.20");

    QLineEdit* count = control<QComboBox>("ComboBox_sjks")->lineEdit();
    count->end(false);
    // Backspace removes the default 3. With 3 specimens the grid had 6 rows; with 5 it has 8.
    typeInto(count, "\b5");
    EXPECT_EQ(count->text(), "5");
    EXPECT_EQ(control<QTableWidget>("StringGrid1")->rowCount(), 8);

    auto* mode = control<QComboBox>("ComboBox_ddlx");
    // Index 1 is 连续试验, the mode that shows the delay list.
    mode->setCurrentIndex(1);
    EXPECT_TRUE(control<QComboBox>("ComboBox_yssj")->isVisible());
    EXPECT_TRUE(control<QLabel>("Label_yssj")->isVisible());
}

TEST_F(PluginExports, DllTestStartCreatesTheGroupFileAndLocksTheFields) {
    load("conccomp");
    modalShow();
    // A started group returns the loading speed, here 6.75 for the default settings.
    EXPECT_FLOAT_EQ(call<StartFunction>("dll_test_start", 0, u"张三"), 6.75f);
    // The file name is the prefix, the specimen number, then "$" and the sjql choice, which
    // defaults to 7.
    const auto path = groupFile("SNKY-" + todayCompact() + "00001$7.mdb");
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(control<QLineEdit>("Edit_bh")->isEnabled());
    EXPECT_FALSE(control<QComboBox>("ComboBox_mj")->isEnabled());
    // The delay list stays editable while the group's other fields are locked.
    EXPECT_TRUE(control<QComboBox>("ComboBox_yssj")->isEnabled());

    // dll_test_stop unlocks the fields again.
    call<StopFunction>("dll_test_stop", 0);
    EXPECT_TRUE(control<QLineEdit>("Edit_bh")->isEnabled());
    call<ModalcloseFunction>("Modalclose");
    auto file = vamo::storage::Database::open(path.string());
    vamo::storage::Query testSet(file, "Select * from test_set");
    // test_set holds 14 rows after a start, and the last row stores the user passed to
    // dll_test_start.
    EXPECT_EQ(testSet.rowCount(), 14u);
    testSet.last();
    EXPECT_EQ(testSet.field("str"), "张三");
}

TEST_F(PluginExports, ACompleteGroupAsksTwiceBeforeItIsDeleted) {
    load("conccomp");
    modalShow();
    call<StartFunction>("dll_test_start", 0, u"张三");
    const auto path = groupFile("SNKY-" + todayCompact() + "00001$7.mdb");
    call<ModalcloseFunction>("Modalclose");
    {
        auto file = vamo::storage::Database::open(path.string());
        // Sets the tested count to 3, which equals the default sjks, so the group reads as
        // complete.
        file.execute("update test_set set str='3' where name='已试验块数'");
    }
    // The group as the program would have left it: its history records this content.
    vamo::history::StationHistory::open(stationFolder())
        .append({"张三", "", std::string(vamo::history::kind::testedCountSet), path.filename().string(), "{}",
                 vamo::history::groupContentHash(path)});
    modalShow();
    // Yes to the first box chooses deletion and Yes to the second confirms it. Start then returns
    // 0 because no group is started.
    ModalAnswers answers({QMessageBox::Yes, QMessageBox::Yes});
    EXPECT_EQ(call<StartFunction>("dll_test_start", 0, u"张三"), 0.0f);
    EXPECT_EQ(answers.seen, (QStringList{"组号已经存在,选择更改组号,或删除当前组号的所有数据|"
                                         "选择\"是\"将删除组号\",选择\"否\"需要更改组号",
                                         "是否删除当前组号|是否确认删除当前组号的所有数据?"}));
    EXPECT_FALSE(std::filesystem::exists(path));
    const std::string today = todayCompact();
    // The deleted folder is named by date as YYYY-MM-DD, built from the eight-digit form.
    const std::string deletedFolder =
        "deleted/" + today.substr(0, 4) + "-" + today.substr(4, 2) + "-" + today.substr(6, 2);
    EXPECT_TRUE(std::filesystem::exists(stationFolder() / "output" / deletedFolder / path.filename()))
        << "kept in the folder of deleted records";
    const auto deletion =
        vamo::history::StationHistory::open(stationFolder()).lastFor(path.filename().string());
    ASSERT_TRUE(deletion);
    EXPECT_EQ(deletion->kind, vamo::history::kind::groupDeleted);
    EXPECT_EQ(deletion->user, "张三");
    // A refused start leaves the number field unlocked for a new number.
    EXPECT_TRUE(control<QLineEdit>("Edit_bh")->isEnabled());
}

TEST_F(PluginExports, ARefusedStartShowsTheErrorDialog) {
    load("firedflex");
    modalShow();
    QLineEdit* number = control<QLineEdit>("Edit_bh");
    number->clear();
    // firedflex refuses this number at start and shows one error box.
    typeInto(number, "a/b");
    ModalAnswers answers({QMessageBox::Ok});
    EXPECT_EQ(call<StartFunction>("dll_test_start", 0, u"张三"), 0.0f);
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].startsWith("错误|")) << answers.seen[0].toStdString();
    EXPECT_TRUE(number->isEnabled());
    // A refused start writes no group file.
    EXPECT_TRUE(std::filesystem::is_empty(stationFolder() / "output"));
}

TEST_F(PluginExports, ExportsWithoutThePanelShowAnErrorAndGiveZero) {
    load("conccomp");
    ModalAnswers answers({QMessageBox::Ok});
    // Without ModalShow there is no panel, so the export shows one error box and returns 0 instead
    // of a speed.
    EXPECT_EQ(call<SpeedFunction>("dll_test_getsp", 0), 0.0f);
    EXPECT_EQ(answers.seen.size(), 1);
}

TEST_F(PluginExports, SetShParamFillsThePanel) {
    load("mortcomp");
    modalShow();
    // Returns 1 when the panel takes the values. "P ·O/42.5R" is split at "/" into cement type and
    // strength grade, and the two 40s become the size 40*40.
    EXPECT_EQ(call<ShParamFunction>("set_sh_param", u"513", u"t", u"S-77", u"k", u"0", u"6",
                                    u"P \u00B7O/42.5R", u"", u"", u"40", u"40", u"", u"", u"25", u"sb"),
              1);
    EXPECT_EQ(control<QLineEdit>("Edit_bh")->text(), "S-77");
    EXPECT_EQ(control<QComboBox>("ComboBox_sjpz")->currentText(), "P \u00B7O");
    EXPECT_EQ(control<QComboBox>("ComboBox_qddj")->currentText(), "42.5R");
    EXPECT_EQ(control<QComboBox>("ComboBox_sjql")->currentText(), "3");
    EXPECT_EQ(control<QComboBox>("ComboBox_mj")->currentText(), "40*40");
    // 40 x 40 mm gives 1600 / 1000 = 1.6.
    EXPECT_FLOAT_EQ(receivedDivisors.back(), 1.6f);
}

// 打印报告, 结束一组 or the same method chosen again unload the plug-in; the fields the host read before
// come back into the new panel, with everything computed from them.
TEST_F(PluginExports, RestoreShowsTheFieldsReadBeforeTheReload) {
    load("conccomp");
    modalShow();
    QLineEdit* number = control<QLineEdit>("Edit_bh");
    number->clear();
    typeInto(number, "A'1/混凝土-007");
    control<QComboBox>("ComboBox_mj")->setCurrentText("100*100*100");
    control<QComboBox>("ComboBox_xzxs")->setCurrentText("1.05"); // the operator's, not the size's 0.95
    control<QComboBox>("ComboBox_ddlx")->setCurrentIndex(1);
    // Read as the host reads them before it unloads the plug-in, with the edited values in place.
    const FieldTexts read = fieldTextsOf(*host.Panel1);
    const float divisor = receivedDivisors.back();
    // 100 x 100 mm gives 10000 / 1000 = 10, divided by the size factor 1.05 gives about 9.52.
    EXPECT_FLOAT_EQ(divisor, 10.0f / 1.05f);
    call<ModalcloseFunction>("Modalclose");
    library.reset();

    load("conccomp");
    modalShow();
    // A fresh load shows the defaults again, so anything checked after restore came from restore.
    EXPECT_EQ(control<QLineEdit>("Edit_bh")->text().toStdString(), todayCompact() + "00001");
    EXPECT_EQ(control<QComboBox>("ComboBox_xzxs")->currentText(), "0.95");
    control<QLineEdit>("Edit_bh")->setEnabled(false); // as a started group leaves it
    // The pointer arrays are kept in named locals so that they outlive the call.
    const auto names = read.namePointers();
    const auto texts = read.textPointers();
    // Returns 1 and, as the checks below show, re-enables the number field.
    EXPECT_EQ(call<RestoreFunction>("dll_test_restore", read.count(), names.data(), texts.data()), 1);
    EXPECT_EQ(control<QLineEdit>("Edit_bh")->text(), "A'1/混凝土-007");
    EXPECT_TRUE(control<QLineEdit>("Edit_bh")->isEnabled());
    EXPECT_EQ(control<QComboBox>("ComboBox_mj")->currentText(), "100*100*100");
    EXPECT_EQ(control<QComboBox>("ComboBox_xzxs")->currentText(), "1.05");
    EXPECT_EQ(control<QComboBox>("ComboBox_ddlx")->currentText(), "连续试验");
    EXPECT_TRUE(control<QComboBox>("ComboBox_yssj")->isVisible());
    EXPECT_EQ(control<QLabel>("speed")->text(), "3.00"); // 0.3 MPa/s on 100 x 100 mm
    EXPECT_FLOAT_EQ(receivedDivisors.back(), divisor);
    // Every named field's text comes back exactly.
    EXPECT_EQ(fieldTextsOf(*host.Panel1).texts, read.texts);
}

TEST_F(PluginExports, RestoreWithoutThePanelOrItsTextsShowsAnErrorAndGivesZero) {
    load("conccomp");
    const char16_t* names[] = {u"Edit_bh"};
    const char16_t* texts[] = {u"A001"};
    {
        ModalAnswers answers({QMessageBox::Ok});
        // Without a panel, restore shows an error and returns 0.
        EXPECT_EQ(call<RestoreFunction>("dll_test_restore", 1, names, texts), 0);
        EXPECT_EQ(answers.seen.size(), 1);
    }
    modalShow();
    {
        ModalAnswers answers({QMessageBox::Ok, QMessageBox::Ok});
        // Null texts, or a negative count, each show one error and return 0.
        EXPECT_EQ(call<RestoreFunction>("dll_test_restore", 1, names, nullptr), 0);
        EXPECT_EQ(call<RestoreFunction>("dll_test_restore", -1, names, texts), 0);
        EXPECT_EQ(answers.seen.size(), 2);
    }
    // A count of 0 with null arrays is accepted and changes nothing.
    EXPECT_EQ(call<RestoreFunction>("dll_test_restore", 0, nullptr, nullptr), 1);
    EXPECT_EQ(control<QLineEdit>("Edit_bh")->text().toStdString(), todayCompact() + "00001");
}

TEST_F(PluginExports, PlacementTellsWhereTheSpecimenOfTheCurveStands) {
    load("conccomp");
    {
        ModalAnswers answers({QMessageBox::Ok});
        // -1 and an error box when there is no panel. With a panel but no group started, the
        // result is 0 and no box opens.
        EXPECT_EQ(call<PlacementFunction>("dll_test_placement", u"temp_mdb.mdb", u"temp"), -1) << "no panel";
        EXPECT_EQ(answers.seen.size(), 1);
    }
    modalShow();
    EXPECT_EQ(call<PlacementFunction>("dll_test_placement", u"temp_mdb.mdb", u"temp"), 0) << "no group file";
    {
        // One curve row in table temp of db/temp_mdb.mdb, the database named in the placement and
        // endone calls.
        auto curve = vamo::storage::Database::create((stationFolder() / "db" / "temp_mdb.mdb").string());
        curve.execute(
            "Create Table temp(ID int IDENTITY(1,1) PRIMARY KEY,press Single default 0,run_time int,"
            "length Single default 0,length1 Single default 0,length2 Single default 0,"
            "speed Single default 0)");
        curve.execute("insert into temp(press,run_time,speed) values(?,?,?)", {"12.5", "200", "6.75"});
    }
    ASSERT_GT(call<StartFunction>("dll_test_start", 0, u"张三"), 0.0f);
    call<EndOneFunction>("dll_test_endone", 0, 300.0f, 0.0f, 0.0f, 0.0f, u"temp_mdb.mdb", u"temp");
    // After a start and one finished specimen, placement reports 1.
    EXPECT_EQ(call<PlacementFunction>("dll_test_placement", u"temp_mdb.mdb", u"temp"), 1);
    ModalAnswers answers({QMessageBox::Ok});
    // A database that does not exist gives -1, and the error box names the file.
    EXPECT_EQ(call<PlacementFunction>("dll_test_placement", u"missing.mdb", u"temp"), -1);
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].contains("missing.mdb")) << answers.seen[0].toStdString();
}

TEST_F(PluginExports, TheModulusGivesItsFixedLoads) {
    load("cmodulus");
    modalShow();
    // cmodulus returns fixed loads of 50 and 20 for specimen 0.
    EXPECT_FLOAT_EQ(call<decltype(::dll_test_getgd)>("dll_test_getgd", 0), 50.0f);
    EXPECT_FLOAT_EQ(call<decltype(::dll_test_getdd)>("dll_test_getdd", 0), 20.0f);
    EXPECT_EQ(control<QComboBox>("ComboBox_sjks")->lineEdit()->maxLength(), 3);
    EXPECT_EQ(control<QTableWidget>("StringGrid1")->item(0, 1)->text(), "弹性模量(MPa)");
}

// The panel fits the area it is docked in, whatever the host's window frame, menus and bars take.
TEST_F(PluginExports, RelayoutFitsThePanelToItsArea) {
    load("pasteflex");
    modalShow();
    auto* group = control<QGroupBox>("GroupBox1");
    auto* grid = control<QTableWidget>("StringGrid1");
    auto* title = control<QLabel>("StaticText_modal");
    EXPECT_EQ(control<QLabel>("Label_speed")->text(), "加载速度(N/s):");
    host.setGeometry(50, 40, 1000, 700);
    // The relayout is triggered by a mouse move over the group box, so the test sends one after
    // the resize.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(group, &move);
    const int area = host.Panel1->height();
    // Margins are 4 pixels: the group sits 4 above the bottom of the area, and the grid starts 4
    // below the title.
    EXPECT_EQ(group->y() + group->height(), area - 4) << "the group sits at the bottom of the area";
    EXPECT_EQ(grid->y(), title->height() + 4);
    EXPECT_EQ(grid->y() + grid->height(), group->y() - 4) << "the grid fills the height above the group";
}

} // namespace
