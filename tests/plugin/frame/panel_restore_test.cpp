// dll_test_restore: the fields the host read from one panel, handed to a fresh panel of the same method,
// give the same texts and the same derived values; what is no field of the panel is skipped.
#include "plugin/frame/plugin_error.h"
#include "plugins/all_descriptors.h"
#include "tests/plugin/frame/station_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace vamo::plugin {
namespace {

using plugins::descriptorNamed;
using NamedTexts = std::vector<std::pair<std::string, std::string>>;

// What the host reads of a panel: the object name and text of every edit and list, not the labels.
NamedTexts shownFields(const PanelModel& panel) {
    // Labels are skipped because the host reads only edits and lists. Each pair is the field's
    // object name and its current text, in table order.
    NamedTexts fields;
    for (const FieldSpec& spec : panel.method().fields) {
        if (spec.kind != FieldKind::Label) {
            fields.emplace_back(std::string(objectName(spec.id)), panel.text(spec.id));
        }
    }
    return fields;
}

// Everything the panel shows or computes, for comparing two panels.
struct PanelState {
    NamedTexts fields; // labels too
    std::vector<std::string> grid;
    // This field and the ones below are values the panel derives rather than shows. They are
    // compared too, so a restore that sets the texts without rerunning the handlers still fails.
    float areaFactor = 0;
    float strengthDivisor = 0;
    std::string strengthDecimals;
    float divisorHandedOver = 0;
    std::string targetSpeed;

    // The defaulted == compares every member, with the floats compared exactly.
    friend bool operator==(const PanelState&, const PanelState&) = default;
};

// The row count shown is the cell count divided by 3.
void PrintTo(const PanelState& state, std::ostream* out) {
    for (const auto& [name, text] : state.fields) {
        *out << name << "=" << text << " ";
    }
    *out << "| grid rows " << state.grid.size() / 3 << " | area " << state.areaFactor << " divisor "
         << state.strengthDivisor << " handed " << state.divisorHandedOver << " decimals "
         << state.strengthDecimals << " speed " << state.targetSpeed;
}

// Reads the grid cell by cell, row by row. divisorHandedOver is the last divisor handed to the
// harness, or 0 when none was. The target speed goes through std::to_string, so it is compared as
// six-decimal text.
PanelState stateOf(test::ModuleHarness& harness) {
    const PanelModel& panel = harness.module.panel();
    PanelState state;
    for (const FieldSpec& spec : panel.method().fields) {
        state.fields.emplace_back(std::string(objectName(spec.id)), panel.text(spec.id));
    }
    for (int row = 0; row < panel.grid().rowCount(); ++row) {
        for (int column = 0; column < ResultGrid::kColumns; ++column) {
            state.grid.push_back(panel.grid().cell(column, row));
        }
    }
    state.areaFactor = panel.area_factor();
    state.strengthDivisor = panel.strengthDivisor();
    state.strengthDecimals = panel.strength_decimals();
    state.divisorHandedOver = harness.divisors.empty() ? 0.0f : harness.divisors.back();
    state.targetSpeed = std::to_string(harness.module.dll_test_getsp());
    return state;
}

struct RestoreCase {
    const char* plugin;
    // The order matters, because a later choice can overwrite what an earlier handler set, as with
    // the factor chosen after the size.
    std::vector<FieldChoice> operatorChanges; // in the order the operator makes them
};

void PrintTo(const RestoreCase& c, std::ostream* out) {
    *out << c.plugin;
}

class RestoredPanel : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoredPanel, ShowsTheTextsAndDerivedValuesOfThePanelItWasReadFrom) {
    const MethodDescriptor& method = descriptorNamed(GetParam().plugin);
    test::ModuleHarness before(method);
    PanelModel& shown = before.showPanel();
    shown.operatorChanged(FieldId::Edit_bh, "2024030500007");
    for (const FieldChoice& change : GetParam().operatorChanges) {
        shown.operatorChanged(change.id, change.text);
    }
    // Both panels are locked before they are read, as the host reads while a group runs.
    // dll_test_restore must then leave the fresh panel unlocked.
    shown.lockFields(); // read while a group runs
    const PanelState expected = stateOf(before);

    test::ModuleHarness after(method);
    PanelModel& fresh = after.showPanel();
    fresh.lockFields();
    // A case whose changes left the defaults unchanged would pass trivially, so the fresh panel
    // must first differ.
    ASSERT_NE(stateOf(after), expected) << "the operator's changes show in the panel";
    EXPECT_EQ(after.module.dll_test_restore(shownFields(shown)), 1);
    EXPECT_EQ(stateOf(after), expected);
    // After a restore, every field in lockedFields must be enabled again.
    for (FieldId id : method.lockedFields) {
        EXPECT_TRUE(fresh.field(id).enabled) << objectName(id) << " is unlocked";
    }
    // A restore must run without showing any dialog.
    EXPECT_TRUE(after.dialogs.shown.empty());
}

// Each case sets only some fields and leaves the rest at their defaults. Several cases depend on
// handlers: the size picks a factor, and the edge is computed from the span and the factor.
INSTANTIATE_TEST_SUITE_P(
    Methods, RestoredPanel,
    ::testing::Values(
        RestoreCase{"conccomp",
                    {{FieldId::ComboBox_qddj, "C30"},
                     {FieldId::ComboBox_sjql, "28"},
                     {FieldId::ComboBox_mj, "100*100*100"}, // selects the factor 0.95
                     {FieldId::ComboBox_ylsd, "0.5"},
                     {FieldId::ComboBox_sjks, "2"},
                     {FieldId::ComboBox_ddlx, "连续试验"},
                     {FieldId::ComboBox_yssj, "20"}}},
        // A factor picked after the size is the operator's, not the size's own.
        RestoreCase{"conccomp", {{FieldId::ComboBox_mj, "Φ150*300"}, {FieldId::ComboBox_xzxs, "1.05"}}},
        RestoreCase{"concflex",
                    {{FieldId::ComboBox_mj, "100*100*400"},
                     {FieldId::ComboBox_ylsd, "0.08"},
                     {FieldId::ComboBox_sjks, "1"}}},
        RestoreCase{"mortcomp",
                    {{FieldId::ComboBox_sjpz, "P \u00B7S \u00B7A"},
                     {FieldId::ComboBox_qddj, "52.5R"},
                     {FieldId::ComboBox_xzxs, "1.35"},
                     {FieldId::ComboBox_mj, "50*50"},
                     {FieldId::ComboBox_ylsd, "1.0"}}},
        RestoreCase{"gnrl",
                    {{FieldId::ComboBox_mj, "40000"},
                     {FieldId::ComboBox_xzxs, "1.05"},
                     {FieldId::ComboBox_ylsd, "3.5"},
                     {FieldId::ComboBox_sjks, "5"}}},
        RestoreCase{"cmodulus",
                    {{FieldId::ComboBox_qddj, "C50"},
                     {FieldId::ComboBox_mj, "Φ150*300"},
                     {FieldId::ComboBox_ylsd, "0.5"},
                     {FieldId::ddzh, "25"},
                     {FieldId::gdzh, "60"},
                     {FieldId::bju, "150"},
                     {FieldId::ComboBox_tichu, "是"},
                     {FieldId::ComboBox_sjks, "6"}}},
        RestoreCase{"pasteflex",
                    {{FieldId::ComboBox_sjpz, "M10"},
                     {FieldId::ComboBox_kj, "50"},
                     {FieldId::ComboBox_xzxs, "1.35"},
                     {FieldId::ComboBox_bc, "30"}, // the edge handler computes with span and factor
                     {FieldId::ComboBox_ylsd, "80.00"}}},
        RestoreCase{"unconfcomp", {{FieldId::ComboBox_qddj, "2Mpa"}, {FieldId::ComboBox_mj, "Φ50*50"}}},
        RestoreCase{"firedflex",
                    {{FieldId::ComboBox_mj, "240*115*90"},
                     {FieldId::ComboBox_kj, "100"},
                     {FieldId::ComboBox_sjks, "6"}}}));

// None of these names is an object name of a conccomp field that the operator can choose, so every
// pair is skipped and the state stays as before. This covers the wrong case, an empty name,
// another method's field and the computed speed. The call still returns 1.
TEST(Restore, SkipsNamesOfNoFieldOfThePanelAndTheComputedLabels) {
    test::ModuleHarness harness(descriptorNamed("conccomp"));
    PanelModel& panel = harness.showPanel();
    panel.operatorChanged(FieldId::ComboBox_ylsd, "0.5");
    const PanelState before = stateOf(harness);
    EXPECT_EQ(harness.module.dll_test_restore({{"qt_spinbox_lineedit", "7"},
                                               {"StringGrid1", "x"},
                                               {"", ""},
                                               {"ComboBox_bc", "60"}, // a field of other methods
                                               {"edit_bh", "lower case is another name"},
                                               {"speed", "99.99"}}), // computed, never chosen
              1);
    EXPECT_EQ(stateOf(harness), before);
}

// A text that is no item of ComboBox_tichu still ends with "是" shown. Choosing a mode runs its
// handler, which hides or shows ComboBox_yssj.
TEST(Restore, SelectsAPickListItemAsShowingThePanelDoes) {
    test::ModuleHarness harness(descriptorNamed("cmodulus"));
    PanelModel& panel = harness.showPanel();
    harness.module.dll_test_restore({{"ComboBox_ddlx", "单独试验"}, {"ComboBox_tichu", "anything"}});
    EXPECT_EQ(panel.text(FieldId::ComboBox_ddlx), "单独试验");
    EXPECT_FALSE(panel.field(FieldId::ComboBox_yssj).visible);
    EXPECT_EQ(panel.text(FieldId::ComboBox_tichu), "是");
    harness.module.dll_test_restore({{"ComboBox_ddlx", "连续试验"}});
    EXPECT_EQ(panel.text(FieldId::ComboBox_ddlx), "连续试验");
    EXPECT_TRUE(panel.field(FieldId::ComboBox_yssj).visible) << "the mode handler ran";
}

// The number is stored verbatim, with quotes, slashes, a question mark and Chinese text. An empty
// number is accepted too, and the call still returns 1.
TEST(Restore, KeepsAGroupNumberWithQuotesSlashesAndChineseText) {
    const std::string number = "A'1\"/混凝土\\第3组?";
    test::ModuleHarness harness(descriptorNamed("firedcomp"));
    PanelModel& panel = harness.showPanel();
    harness.module.dll_test_restore({{"Edit_bh", number}});
    EXPECT_EQ(panel.text(FieldId::Edit_bh), number);
    EXPECT_EQ(harness.module.dll_test_restore({{"Edit_bh", ""}}), 1);
    EXPECT_EQ(panel.text(FieldId::Edit_bh), "");
}

// Restoring Edit_bh must not reset curorder or shch_flag on the module's record.
TEST(Restore, LeavesTheRecordOfAFetchedTestNumberAlone) {
    test::ModuleHarness harness(descriptorNamed("conccomp"));
    harness.showPanel();
    harness.module.record().curorder = "2";
    harness.module.record().shch_flag = "5aa5";
    harness.module.dll_test_restore({{"Edit_bh", "S-77"}});
    EXPECT_EQ(harness.module.record().curorder, "2");
    EXPECT_EQ(harness.module.record().shch_flag, "5aa5");
}

// The conversion of "abc" throws, yet every locked field must be enabled afterwards, so the unlock
// happens on the failing path too.
TEST(Restore, UnlocksTheFieldsAlsoWhenAComputationFails) {
    test::ModuleHarness harness(descriptorNamed("gnrl"));
    PanelModel& panel = harness.showPanel();
    panel.lockFields();
    EXPECT_THROW(harness.module.dll_test_restore({{"ComboBox_xzxs", "abc"}}), ConversionError);
    for (FieldId id : panel.method().lockedFields) {
        EXPECT_TRUE(panel.field(id).enabled) << objectName(id);
    }
}

// dll_test_restore needs a shown panel: before showPanel it throws NoPanelError.
TEST(Restore, WithoutAPanelIsAnError) {
    test::ModuleHarness harness(descriptorNamed("conccomp"));
    EXPECT_THROW(harness.module.dll_test_restore({{"Edit_bh", "x"}}), NoPanelError);
}

// fieldNamed inverts objectName for each of the kFieldCount ids and matches only exact names, so a
// trailing blank, or a name that is not a field's object name, gives nullopt.
TEST(FieldNamed, FindsEveryFieldByItsObjectNameOnly) {
    for (std::size_t index = 0; index < kFieldCount; ++index) {
        const auto id = static_cast<FieldId>(index);
        EXPECT_EQ(fieldNamed(objectName(id)), id) << objectName(id);
    }
    EXPECT_EQ(fieldNamed("Label_bh"), std::nullopt);
    EXPECT_EQ(fieldNamed("Edit_bh "), std::nullopt);
}

} // namespace
} // namespace vamo::plugin
