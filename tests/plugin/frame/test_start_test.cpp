// dll_test_start and dll_test_stop: creating, continuing and completing a group, the field lock, and
// the starts that are refused before anything is created.
#include "history/group_hash.h"
#include "history/station_history.h"
#include "plugin/frame/export_guard.h"
#include "plugin/frame/plugin_error.h"
#include "plugins/all_descriptors.h"
#include "plugins/cmodulus/cmodulus_panel.h"
#include "storage/database.h"
#include "tests/plugin/frame/station_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vamo::plugin {
namespace {

using platform::DialogAnswer;
using plugins::descriptorNamed;

// The first group number of the harness's fixed day, which a freshly shown panel proposes.
constexpr const char* kGroup = "2024030500001";
// The two questions a start asks, in order, when the group is already complete. dialogs.messages()
// is compared against them.
const std::string kCompleteQuestion =
    "选择\"是\"将删除组号\",选择\"否\"需要更改组号|组号已经存在,选择更改组号,或删除当前组号的所有数据";
const std::string kDeleteQuestion = "是否确认删除当前组号的所有数据?|是否删除当前组号";

// Returns the ids whose enabled state equals the given flag, in the order passed in.
std::vector<FieldId> enabledOf(const PanelModel& panel, const std::vector<FieldId>& ids, bool enabled) {
    std::vector<FieldId> matching;
    for (FieldId id : ids) {
        if (panel.field(id).enabled == enabled) {
            matching.push_back(id);
        }
    }
    return matching;
}

// True when no locked field is enabled. For a method with an empty lockedFields list, this and
// allUnlocked are both true.
bool allLocked(const PanelModel& panel) {
    return enabledOf(panel, panel.method().lockedFields, true).empty();
}

bool allUnlocked(const PanelModel& panel) {
    return enabledOf(panel, panel.method().lockedFields, false).empty();
}

// The start as the export makes it: errors are shown and give 0.
float guardedStart(test::ModuleHarness& harness, const std::string& tester = "张三") {
    // guardedCall turns a thrown error into a shown dialog and the fallback 0.
    return guardedCall(harness.dialogs, 0.0f, [&] { return harness.module.dll_test_start(tester); });
}

class StartedGroup : public ::testing::Test {
protected:
    // The harness is declared before panel, so it exists by the time showPanel binds the panel
    // reference.
    StartedGroup() : harness(descriptorNamed("conccomp")), panel(harness.showPanel()) {}

    // A conccomp group file of the panel's group with the given tested count.
    std::filesystem::path groupWithTested(const std::string& tested) {
        // The defaults are ylsd 0.3 and mould 150*150*150, which give 6.75. The ContinuingGroup
        // test shows that ylsd 0.4 gives 9.0, so the factor is 22.5.
        EXPECT_FLOAT_EQ(harness.module.dll_test_start("张三"), 6.75f);
        // The module keeps the group file open after a start, so it is closed here before the file
        // is opened and edited directly.
        harness.module.closeGroupFile();
        const auto path = test::groupFileFor(harness, harness.module.method(), kGroup, "7");
        auto file = storage::Database::open(path.string());
        // The text is stored as given, so a non-number such as "many" can be planted.
        file.execute("update test_set set str='" + tested + "' where name='已试验块数'");
        // The group as the program would have left it: its history records this content.
        history::StationHistory::open(harness.station.root())
            .append({"张三", "", std::string(history::kind::testedCountSet), path.filename().string(), "{}",
                     history::groupContentHash(path)});
        // Ends the run so the next start in the test begins with the fields in their stopped
        // state.
        harness.module.dll_test_stop();
        return path;
    }

    test::ModuleHarness harness;
    PanelModel& panel;
};

TEST_F(StartedGroup, NewGroupCreatesTheFileLocksTheFieldsAndRebuildsTheGrid) {
    // A stale cell proves that a new group rebuilds the grid empty.
    panel.setGridCell(1, 1, "left over");
    EXPECT_FLOAT_EQ(harness.module.dll_test_start("张三"), 6.75f);
    EXPECT_EQ(harness.module.record().set_gly, "张三");
    EXPECT_TRUE(std::filesystem::exists(test::groupFileFor(harness, harness.module.method(), kGroup, "7")));
    EXPECT_NE(harness.module.groupFile(), nullptr); // stays open for the specimen
    EXPECT_TRUE(allLocked(panel));
    // yssj stays enabled because it is not in lockedFields.
    EXPECT_TRUE(panel.field(FieldId::ComboBox_yssj).enabled); // not a group-defining field
    EXPECT_EQ(panel.grid().cell(1, 1), "");
    EXPECT_TRUE(harness.dialogs.shown.empty());
}

// Each template gets its own marker table, so the group file shows which template it was copied
// from.
TEST_F(StartedGroup, CreationUsesTheFirstTemplate) {
    {
        auto first = storage::Database::open(harness.station.templatePath(1).string());
        first.execute("Create Table made_from_first(x int)");
        auto second = storage::Database::open(harness.station.templatePath(2).string());
        second.execute("Create Table made_from_second(x int)");
    }
    harness.module.dll_test_start("张三");
    harness.module.closeGroupFile();
    auto file =
        storage::Database::open(test::groupFileFor(harness, harness.module.method(), kGroup, "7").string());
    EXPECT_TRUE(file.hasTable("made_from_first"));
    EXPECT_FALSE(file.hasTable("made_from_second"));
}

// With template 1 deleted, the start falls back to template 2.
TEST_F(StartedGroup, WithoutTheFirstTemplateTheSecondIsUsed) {
    {
        auto second = storage::Database::open(harness.station.templatePath(2).string());
        second.execute("Create Table made_from_second(x int)");
    }
    std::filesystem::remove(harness.station.templatePath(1));
    harness.module.dll_test_start("张三");
    harness.module.closeGroupFile();
    auto file =
        storage::Database::open(test::groupFileFor(harness, harness.module.method(), kGroup, "7").string());
    EXPECT_TRUE(file.hasTable("made_from_second"));
}

// With 2 blocks tested out of 3, the start continues the group. It returns 0.4 × 22.5 = 9.0 from
// the panel's current ylsd, and the test_set rows stay as they were even though the tester is
// different.
TEST_F(StartedGroup, ContinuingGroupReturnsTheSpeedWithoutTouchingTestSet) {
    const auto path = groupWithTested("2");
    const auto before = test::testSetOf(path);
    panel.operatorChanged(FieldId::ComboBox_ylsd, "0.4"); // the panel's fields are used for the run
    EXPECT_FLOAT_EQ(harness.module.dll_test_start("李四"), 9.0f);
    EXPECT_TRUE(allLocked(panel));
    harness.module.closeGroupFile();
    EXPECT_EQ(test::testSetOf(path), before);
    EXPECT_TRUE(harness.dialogs.shown.empty());
}

// answers are queued for the dialogs in order, questions are the messages expected in order, and
// deleted says whether the group file must be gone afterwards.
struct CompleteCase {
    const char* name;
    std::vector<DialogAnswer> answers;
    std::vector<std::string> questions;
    bool deleted;
};

void PrintTo(const CompleteCase& c, std::ostream* out) {
    *out << c.name;
}

class CompleteGroup : public StartedGroup, public ::testing::WithParamInterface<CompleteCase> {};

// 3 tested out of sjks 3 makes the group complete. The fields are locked first, so the test can
// see that a refused start unlocks them. The result is 0 and no group file stays open, whatever
// the answers.
TEST_P(CompleteGroup, ReturnsZeroUnlocksAndDeletesOnlyAfterTwoYes) {
    const auto path = groupWithTested("3");
    panel.lockFields();
    for (DialogAnswer answer : GetParam().answers) {
        harness.dialogs.answer(answer);
    }
    EXPECT_EQ(harness.module.dll_test_start("张三"), 0.0f);
    EXPECT_EQ(harness.dialogs.messages(), GetParam().questions);
    EXPECT_TRUE(allUnlocked(panel));
    EXPECT_EQ(std::filesystem::exists(path), !GetParam().deleted);
    EXPECT_EQ(harness.module.groupFile(), nullptr);
}

// "No" to the first question asks nothing more and keeps the file. Yes then No keeps it too. Only
// Yes then Yes deletes it. The case name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Answers, CompleteGroup,
                         ::testing::Values(CompleteCase{"No", {DialogAnswer::No}, {kCompleteQuestion}, false},
                                           CompleteCase{"YesNo",
                                                        {DialogAnswer::Yes, DialogAnswer::No},
                                                        {kCompleteQuestion, kDeleteQuestion},
                                                        false},
                                           CompleteCase{"YesYes",
                                                        {DialogAnswer::Yes, DialogAnswer::Yes},
                                                        {kCompleteQuestion, kDeleteQuestion},
                                                        true}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// After deletion, a second start makes a new file from the template with the default speed. Row 12
// of test_set holds the tested count, which is back at 0.
TEST_F(StartedGroup, AfterDeletionTheNextStartMakesAFreshFile) {
    const auto path = groupWithTested("3");
    harness.dialogs.answer(DialogAnswer::Yes);
    harness.dialogs.answer(DialogAnswer::Yes);
    EXPECT_EQ(harness.module.dll_test_start("张三"), 0.0f);
    EXPECT_FLOAT_EQ(harness.module.dll_test_start("张三"), 6.75f);
    harness.module.closeGroupFile();
    EXPECT_EQ(test::testSetOf(path).at(12), "已试验块数=0");
}

// Raising sjks to 4 leaves 3 tested out of 4, so the group counts as incomplete and continues
// without a question.
TEST_F(StartedGroup, RaisingTheCountLetsACompleteGroupContinue) {
    groupWithTested("3");
    panel.operatorChanged(FieldId::ComboBox_sjks, "4");
    EXPECT_FLOAT_EQ(harness.module.dll_test_start("张三"), 6.75f);
    EXPECT_TRUE(harness.dialogs.shown.empty());
    EXPECT_TRUE(allLocked(panel));
}

// A tested count that is not a number is an error rather than a question. One error dialog is
// shown and the fields are unlocked.
TEST_F(StartedGroup, AnUnreadableTestedCountIsAnErrorThatUnlocks) {
    groupWithTested("many");
    EXPECT_EQ(guardedStart(harness), 0.0f);
    EXPECT_EQ(harness.dialogs.errors().size(), 1u);
    EXPECT_TRUE(allUnlocked(panel));
}

struct StopCase {
    const char* plugin;
    bool unlocks;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.plugin;
}

class TestStop : public ::testing::TestWithParam<StopCase> {};

// A successful start is required first. Checking both allUnlocked and allLocked catches a stop
// that leaves the fields only partly locked.
TEST_P(TestStop, UnlocksWherethePluginSaysSo) {
    test::ModuleHarness harness(descriptorNamed(GetParam().plugin));
    PanelModel& panel = harness.showPanel();
    ASSERT_GT(harness.module.dll_test_start("张三"), 0.0f);
    harness.module.dll_test_stop();
    EXPECT_EQ(allUnlocked(panel), GetParam().unlocks);
    EXPECT_EQ(allLocked(panel), !GetParam().unlocks);
}

INSTANTIATE_TEST_SUITE_P(AllPlugins, TestStop,
                         ::testing::Values(StopCase{"conccomp", true}, StopCase{"concflex", true},
                                           StopCase{"firedcomp", true}, StopCase{"wallcomp", true},
                                           StopCase{"unconfcomp", true}, StopCase{"aerblock", true},
                                           StopCase{"gnrl", true}, StopCase{"cmodulus", false},
                                           StopCase{"firedflex", false}, StopCase{"wallflex", false},
                                           StopCase{"pasteflex", false}, StopCase{"mortcomp", false},
                                           StopCase{"pastecomp", false}));

// Starts refused before anything is created: the error is shown, the fields are unlocked, the result is 0.
struct RefusalCase {
    const char* name;
    // The field set to the bad text before the start.
    FieldId field;
    std::string text;
    // The tester name passed to the start. It defaults to a valid name, so only the
    // TesterLongerThanItsColumn case varies it.
    std::string tester = "张三";
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedStart : public ::testing::TestWithParam<RefusalCase> {};

// Each refusal shows exactly one non-empty error, leaves output/ empty and leaves template 1 in
// place.
TEST_P(RefusedStart, CreatesNothingAndUnlocks) {
    test::ModuleHarness harness(descriptorNamed("conccomp"));
    PanelModel& panel = harness.showPanel();
    panel.setText(GetParam().field, GetParam().text);
    EXPECT_EQ(guardedStart(harness, GetParam().tester), 0.0f);
    ASSERT_EQ(harness.dialogs.errors().size(), 1u);
    EXPECT_FALSE(harness.dialogs.errors()[0].empty());
    EXPECT_TRUE(allUnlocked(panel));
    EXPECT_TRUE(std::filesystem::is_empty(harness.station.output()));
    EXPECT_TRUE(std::filesystem::exists(harness.station.templatePath(1)));
}

// Path separators, "..", control characters and empty texts are refused in the group number, and
// slashes and empty texts in the age. Over-long file names are refused, as are 51-character texts
// in the group number, the grade or the tester, and a speed that is not a number. The tester case
// uses a valid grade so that only the tester can cause the refusal.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedStart,
    ::testing::Values(RefusalCase{"SlashInGroupNumber", FieldId::Edit_bh, "../../etc/x"},
                      RefusalCase{"BackslashInGroupNumber", FieldId::Edit_bh, "a\\b"},
                      RefusalCase{"DotsInGroupNumber", FieldId::Edit_bh, "a..b"},
                      RefusalCase{"ControlCharacterInGroupNumber", FieldId::Edit_bh, "a\nb"},
                      RefusalCase{"EmptyGroupNumber", FieldId::Edit_bh, ""},
                      RefusalCase{"FileNameTooLong", FieldId::Edit_bh, std::string(250, '7')},
                      RefusalCase{"SlashInAge", FieldId::ComboBox_sjql, "2/8"},
                      RefusalCase{"EmptyAge", FieldId::ComboBox_sjql, ""},
                      RefusalCase{"GroupNumberLongerThanItsColumn", FieldId::Edit_bh, std::string(51, '7')},
                      RefusalCase{"GradeLongerThanItsColumn", FieldId::ComboBox_qddj, std::string(51, 'C')},
                      RefusalCase{"TesterLongerThanItsColumn", FieldId::ComboBox_qddj, "C30",
                                  std::string(51, 'x')},
                      RefusalCase{"SpeedThatIsNoNumber", FieldId::speed, "fast"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// With both templates gone, the error names the first template, temp_mdb1.mdb.
TEST(RefusedStart, WithoutATemplateCreatesNothingAndUnlocks) {
    test::ModuleHarness harness(descriptorNamed("mortcomp"));
    PanelModel& panel = harness.showPanel();
    std::filesystem::remove(harness.station.templatePath(1));
    std::filesystem::remove(harness.station.templatePath(2));
    EXPECT_EQ(guardedStart(harness), 0.0f);
    ASSERT_EQ(harness.dialogs.errors().size(), 1u);
    EXPECT_NE(harness.dialogs.errors()[0].find("temp_mdb1.mdb"), std::string::npos);
    EXPECT_TRUE(allUnlocked(panel));
    EXPECT_TRUE(std::filesystem::is_empty(harness.station.output()));
}

// Template 1 is given a test_set table in advance, so the start cannot complete the file it
// copies. It must leave nothing behind in output/.
TEST(RefusedStart, OfAFailedCreationLeavesNoHalfMadeFile) {
    test::ModuleHarness harness(descriptorNamed("conccomp"));
    PanelModel& panel = harness.showPanel();
    {
        auto spoiled = storage::Database::open(harness.station.templatePath(1).string());
        spoiled.execute("Create Table test_set(name Text(50),str Text(50))");
    }
    EXPECT_EQ(guardedStart(harness), 0.0f);
    EXPECT_EQ(harness.dialogs.errors().size(), 1u);
    EXPECT_TRUE(allUnlocked(panel));
    EXPECT_TRUE(std::filesystem::is_empty(harness.station.output()));
}

// Before openPanel, the exports throw NoPanelError, while Modalclose does not. Through
// guardedCall, the same error gives 0 and exactly one error dialog.
TEST(Exports, NeedThePanel) {
    test::ModuleHarness harness(descriptorNamed("conccomp"));
    EXPECT_THROW(harness.module.dll_test_start("张三"), NoPanelError);
    EXPECT_THROW(harness.module.dll_test_getsp(), NoPanelError);
    EXPECT_THROW(harness.module.dll_test_stop(), NoPanelError);
    EXPECT_NO_THROW(harness.module.Modalclose());
    EXPECT_EQ(guardedCall(harness.dialogs, 0.0f, [&] { return harness.module.dll_test_getsp(); }), 0.0f);
    EXPECT_EQ(harness.dialogs.errors().size(), 1u);
}

// A second openPanel returns the same panel object instead of building a new one.
TEST(Exports, ReuseThePanelUntilModalclose) {
    test::ModuleHarness harness(descriptorNamed("conccomp"));
    PanelModel& first = harness.module.openPanel();
    EXPECT_EQ(&harness.module.openPanel(), &first);
    harness.module.Modalclose();
    EXPECT_FALSE(harness.module.hasPanel());
}

// The fixed loads are the ddzh and gdzh defaults, 20 and 50, read from the panel each time, so an
// edited gdzh of 62.5 is returned straight away.
TEST(Exports, OfTheModulusGiveTheFixedLoads) {
    test::ModuleHarness harness(descriptorNamed("cmodulus"));
    PanelModel& panel = harness.showPanel();
    EXPECT_FLOAT_EQ(plugins::cmodulus::highFixedLoad(panel), 50.0f);
    EXPECT_FLOAT_EQ(plugins::cmodulus::lowFixedLoad(panel), 20.0f);
    panel.setText(FieldId::gdzh, "62.5");
    EXPECT_FLOAT_EQ(plugins::cmodulus::highFixedLoad(panel), 62.5f);
}

} // namespace
} // namespace vamo::plugin
