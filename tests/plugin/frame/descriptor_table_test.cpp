// The per-plug-in tables: title, group file prefix, fields top to bottom, locks.
#include "plugins/all_descriptors.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vamo::plugin {
namespace {

using plugins::descriptorNamed;

// One row of the MethodTitles table: the plug-in name handed to descriptorNamed, and the title,
// group file prefix and ageInFileName flag that descriptor must carry.
struct TitleCase {
    const char* plugin;
    const char* title;
    const char* prefix;
    bool ageInFileName;
};

// gtest calls this PrintTo to label each instantiated case, so a failing row shows as its plug-in
// name instead of the struct's raw bytes.
void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.plugin;
}

class MethodTitles : public ::testing::TestWithParam<TitleCase> {};

// EXPECT_EQ compares each field with the expected C string, so titles must match byte for byte,
// blanks included: the cmodulus title ends in a blank, and the pasteflex title has a blank at each
// end.
TEST_P(MethodTitles, NameTheMethodAndItsFiles) {
    const MethodDescriptor& method = descriptorNamed(GetParam().plugin);
    EXPECT_EQ(method.title, GetParam().title);
    EXPECT_EQ(method.prefix, GetParam().prefix);
    EXPECT_EQ(method.ageInFileName, GetParam().ageInFileName);
}

// Thirteen plug-ins are listed. Only gnrl has ageInFileName false, which is why groupFileName
// leaves the age out of its file names.
INSTANTIATE_TEST_SUITE_P(AllPlugins, MethodTitles,
                         ::testing::Values(TitleCase{"cmodulus", "普通混凝土弹性模量 ", "TXML-", true},
                                           TitleCase{"firedflex", "烧结普通砖抗折", "PZKZ-", true},
                                           TitleCase{"wallflex", " 砌墙砖抗折", "QZKZ-", true},
                                           TitleCase{"conccomp", "普通混凝土抗压", "SNKY-", true},
                                           TitleCase{"concflex", "普通混凝土抗折", "SNKZ-", true},
                                           TitleCase{"firedcomp", "烧结普通砖抗压", "PZKY-", true},
                                           TitleCase{"pasteflex", " 水泥净浆抗折 ", "JJKZ-", true},
                                           TitleCase{"mortcomp", " 水泥胶砂抗压 ", "SNJS-", true},
                                           TitleCase{"pastecomp", " 水泥净浆抗压", "JJKY-", true},
                                           TitleCase{"wallcomp", "砌墙砖抗压", "QZKY-", true},
                                           TitleCase{"unconfcomp", "无侧限抗压", "WCKY-", true},
                                           TitleCase{"gnrl", "通用试验", "GNRL-", false},
                                           TitleCase{"aerblock", "蒸压加气砌块抗压", "ZYJQ-", true}));

// Joins the object names of method.fields in table order with single spaces. No separator is added
// while order is still empty, so a table with no fields gives "" and a table with only Edit_bh
// gives "Edit_bh".
std::string fieldOrder(const MethodDescriptor& method) {
    std::string order;
    for (const FieldSpec& spec : method.fields) {
        order += (order.empty() ? "" : " ") + std::string(objectName(spec.id));
    }
    return order;
}

// The whole string is compared, so this checks order as well as membership: swapping two FieldSpec
// entries in a table fails here. Plain names such as speed, ddzh or bju sit between the ComboBox
// entries exactly where the table places them.
TEST(FieldTables, ListTheFieldsTopToBottom) {
    EXPECT_EQ(fieldOrder(descriptorNamed("cmodulus")),
              "Edit_bh ComboBox_qddj ComboBox_sjql ComboBox_mj ComboBox_ylsd speed ddzh gdzh bju dbxzh gbxzh "
              "ComboBox_tichu ComboBox_sjks ComboBox_ddlx ComboBox_yssj");
    EXPECT_EQ(fieldOrder(descriptorNamed("firedflex")),
              "Edit_bh ComboBox_sjpz ComboBox_qddj ComboBox_sjql ComboBox_mj ComboBox_kj ComboBox_ylsd "
              "ComboBox_xzxs ComboBox_sjks ComboBox_ddlx ComboBox_yssj");
    EXPECT_EQ(fieldOrder(descriptorNamed("pasteflex")),
              "Edit_bh ComboBox_sjpz ComboBox_qddj ComboBox_sjql ComboBox_bc ComboBox_kj ComboBox_ylsd "
              "ComboBox_xzxs ComboBox_sjks ComboBox_ddlx ComboBox_yssj");
    EXPECT_EQ(fieldOrder(descriptorNamed("wallcomp")),
              "Edit_bh ComboBox_qddj ComboBox_sjql ComboBox_mj ComboBox_xzxs ComboBox_ylsd ComboBox_sjks "
              "ComboBox_ddlx ComboBox_yssj");
    EXPECT_EQ(fieldOrder(descriptorNamed("gnrl")),
              "Edit_bh ComboBox_mj ComboBox_xzxs ComboBox_ylsd ComboBox_sjks ComboBox_ddlx ComboBox_yssj");
    EXPECT_EQ(
        fieldOrder(descriptorNamed("unconfcomp")),
        "Edit_bh ComboBox_qddj ComboBox_sjql ComboBox_mj ComboBox_xzxs ComboBox_ylsd speed ComboBox_sjks "
        "ComboBox_ddlx ComboBox_yssj");
}

// The same FieldId has a different caption in each plug-in, down to a full-width or ASCII colon
// and "Mpa" against "MPa", so each caption is checked exactly. The last two checks read gnrl's
// ComboBox_mj and conccomp's speed field instead of ComboBox_ylsd.
TEST(FieldTables, GiveTheCaptionsOfTheSpeedField) {
    EXPECT_EQ(descriptorNamed("conccomp").field(FieldId::ComboBox_ylsd).caption, "应力速度(Mpa/s)：");
    EXPECT_EQ(descriptorNamed("cmodulus").field(FieldId::ComboBox_ylsd).caption, "应力速度(MPa/s):");
    EXPECT_EQ(descriptorNamed("firedflex").field(FieldId::ComboBox_ylsd).caption, "加载速度(kN/s)：");
    EXPECT_EQ(descriptorNamed("wallflex").field(FieldId::ComboBox_ylsd).caption, "加载速度(N/s)：");
    EXPECT_EQ(descriptorNamed("firedcomp").field(FieldId::ComboBox_ylsd).caption, "载荷速度(kN/s)：");
    EXPECT_EQ(descriptorNamed("pasteflex").field(FieldId::ComboBox_ylsd).caption, "加载速度(N/s):");
    EXPECT_EQ(descriptorNamed("gnrl").field(FieldId::ComboBox_mj).caption, "面积(mm^2)：");
    EXPECT_EQ(descriptorNamed("conccomp").field(FieldId::speed).caption, "载荷速度(kN/s)：");
}

// The expected items are split into adjacent literals right after an escape. Without the split, a
// hex escape would take a following A, B, F or C as another hex digit and produce a different
// byte.
TEST(FieldTables, SpellTheCementVarietiesWithAMiddleDot) {
    EXPECT_EQ(descriptorNamed("mortcomp").field(FieldId::ComboBox_sjpz).items,
              (std::vector<std::string>{"P \xC2\xB7I", "P \xC2\xB7II", "P \xC2\xB7O",
                                        "P \xC2\xB7S \xC2\xB7"
                                        "A",
                                        "P \xC2\xB7S \xC2\xB7"
                                        "B",
                                        "P \xC2\xB7P",
                                        "P \xC2\xB7"
                                        "F",
                                        "P \xC2\xB7"
                                        "C"}));
}

// The generated list holds the descriptor of every folder under plugins/ (VAMO_PLUGIN_NAMES, in folder
// order), each named after its folder: the plug-in library, its settings section and the host's table all
// go by that name.
TEST(DescriptorList, HoldsTheDescriptorOfEveryPluginFolderUnderItsName) {
    // getline splits the VAMO_PLUGIN_NAMES macro at each comma and at its end, so "a,b" gives
    // {"a", "b"}.
    std::vector<std::string> folders;
    std::istringstream list(VAMO_PLUGIN_NAMES);
    for (std::string name; std::getline(list, name, ',');) {
        folders.push_back(name);
    }
    std::vector<std::string> names;
    // The names are collected in the order allDescriptors returns them, so comparing them with the
    // folder list checks order as well as content.
    for (const MethodDescriptor* method : plugins::allDescriptors()) {
        names.push_back(method->name);
    }
    EXPECT_EQ(names, folders);
    // The set drops repeats, so its size equals names.size() only when no name occurs twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a name twice";
}

// A field must be in saveOrder exactly when it has a non-empty key and is not listed as read-only.
// Both directions are checked, so a keyed field left out and an unkeyed field put in both fail.
TEST(FieldTables, EveryStoredFieldIsInTheSaveOrderUnlessReadOnly) {
    // ComboBox_sjpz has a key in these four plug-ins but stays out of their saveOrder. Each pair
    // names its plug-in, so the same field in any other plug-in must still be saved.
    const std::set<std::pair<std::string, FieldId>> readOnly{{"firedflex", FieldId::ComboBox_sjpz},
                                                             {"wallflex", FieldId::ComboBox_sjpz},
                                                             {"firedcomp", FieldId::ComboBox_sjpz},
                                                             {"pasteflex", FieldId::ComboBox_sjpz}};
    for (const MethodDescriptor* method : plugins::allDescriptors()) {
        for (const FieldSpec& spec : method->fields) {
            // A linear search for this field's id anywhere in saveOrder; this checks presence
            // only, not position.
            const bool saved = std::find(method->saveOrder.begin(), method->saveOrder.end(), spec.id)
                               != method->saveOrder.end();
            const bool expected = !spec.key.empty() && !readOnly.contains({method->name, spec.id});
            // The message names the plug-in and the field, so a failure points at one table row.
            EXPECT_EQ(saved, expected) << method->name << " " << objectName(spec.id);
        }
    }
}

} // namespace
} // namespace vamo::plugin
