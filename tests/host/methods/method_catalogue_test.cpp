// The method catalogue: its own consistency, and its rows against what the plug-ins write and the report
// templates the program ships.
#include "host/methods/method_catalogue.h"
#include "plugin/frame/method_descriptor.h"
#include "plugin/frame/test_set_rows.h"
#include "plugins/all_descriptors.h"
#include "record_files/method_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vamo::methods {
namespace {

// Fails for every value of `field` that two rows share.
void expectUnique(std::string_view what, const std::function<std::string_view(const TestMethod&)>& field) {
    std::set<std::string_view> seen;
    for (const TestMethod& method : menuMethods()) {
        EXPECT_TRUE(seen.insert(field(method)).second) << what << " \"" << field(method) << "\" twice";
    }
}

TEST(MethodCatalogue, IdsNamesPrefixesAndMenuItemsAreUnique) {
    ASSERT_EQ(menuMethods().size(), 17u) << "the station's menu has seventeen fixed entries";
    std::set<MethodId> ids;
    for (const TestMethod& method : menuMethods()) {
        EXPECT_TRUE(ids.insert(method.id).second) << method.recordName;
        EXPECT_EQ(&testMethod(method.id), &method) << method.recordName;
        EXPECT_EQ(findByRecordName(method.recordName), &method);
        EXPECT_EQ(findByLibrary(method.library), &method);
        EXPECT_NE(method.browserColumns, nullptr) << method.recordName;
        EXPECT_TRUE(method.recordPrefix.ends_with('-')) << method.recordPrefix;
        EXPECT_TRUE(method.headingTable.starts_with("print_")) << method.headingTable;
    }
    expectUnique("menu item", [](const TestMethod& m) { return m.menuItem; });
    expectUnique("caption", [](const TestMethod& m) { return m.caption; });
    expectUnique("status name", [](const TestMethod& m) { return m.statusName; });
    expectUnique("library", [](const TestMethod& m) { return m.library; });
    expectUnique("record name", [](const TestMethod& m) { return m.recordName; });
    expectUnique("prefix", [](const TestMethod& m) { return m.recordPrefix; });
    expectUnique("heading table", [](const TestMethod& m) { return m.headingTable; });
    expectUnique("report template", [](const TestMethod& m) { return m.reportTemplate; });

    // The browser lists every method once.
    std::vector<MethodId> browser(browserMethods().begin(), browserMethods().end());
    std::sort(browser.begin(), browser.end());
    EXPECT_EQ(browser, std::vector<MethodId>(ids.begin(), ids.end()));

    EXPECT_EQ(findByRecordName("木材抗压"), nullptr);
    EXPECT_EQ(findByLibrary("pasteflex"), nullptr);
}

// The catalogue's records are the ones every reader of group files knows (the lab mirror among them), and
// it has a row for every method they know.
TEST(MethodCatalogue, TheRecordsOfEveryRowAreThoseOfTheRecordFiles) {
    std::set<MethodId> listed;
    for (const TestMethod& method : menuMethods()) {
        const record_files::MethodRecords& records = record_files::methodRecords(method.id);
        EXPECT_EQ(method.recordName, records.recordName);
        EXPECT_EQ(method.recordPrefix, records.recordPrefix);
        listed.insert(method.id);
    }
    for (const record_files::MethodRecords& records : record_files::everyMethodRecords) {
        EXPECT_TRUE(listed.count(records.id)) << records.recordName;
    }
}

// The texts and orders stations and stored files rely on, written out.
TEST(MethodCatalogue, MenuAndBrowserKeepTheStationsOrderAndTexts) {
    std::vector<std::string_view> menuItems;
    for (const TestMethod& method : menuMethods()) {
        menuItems.push_back(method.menuItem);
    }
    EXPECT_EQ(menuItems,
              (std::vector<std::string_view>{"test11", "test21", "test31", "test41", "test51", "test61",
                                             "test71", "test81", "N91", "N101", "N111", "N121", "test105",
                                             "test106", "test104", "N107", "blcp1"}));
    std::vector<std::string_view> browserNames;
    for (const MethodId id : browserMethods()) {
        browserNames.push_back(testMethod(id).recordName);
    }
    EXPECT_EQ(browserNames,
              (std::vector<std::string_view>{"普通混凝土抗压", "普通混凝土抗折", "普通混凝土劈裂抗拉",
                                             "普通混凝土轴心抗压", "水泥胶砂抗压", "建筑砂浆抗压",
                                             "普通混凝土弹性模量", "通用试验", "无侧限抗压", "公路岩体抗压",
                                             "砌墙砖抗压", "蒸压加气砌块抗压", "烧结普通砖抗折",
                                             "烧结普通砖抗压", "砌墙砖抗折", "水泥净浆抗压", "钢珠抗压"}));

    const TestMethod& splitting = testMethod(MethodId::ConcreteSplitting);
    EXPECT_EQ(splitting.caption, "普通混凝土劈列抗拉");
    EXPECT_EQ(splitting.statusName, "普通混凝土劈裂抗拉");
    const TestMethod& unconfined = testMethod(MethodId::UnconfinedCompression);
    EXPECT_EQ(unconfined.caption, "无侧压试验");
    EXPECT_EQ(unconfined.statusName, "无侧限");
    EXPECT_EQ(unconfined.recordName, "无侧限抗压");
    const TestMethod& wallBricks = testMethod(MethodId::WallBrickCompression);
    EXPECT_EQ(wallBricks.caption, "砌墙砖试抗压 (多孔砖)");
    EXPECT_EQ(wallBricks.statusName, "砌墙砖试抗压");
    EXPECT_EQ(wallBricks.recordName, "砌墙砖抗压");
    EXPECT_EQ(testMethod(MethodId::WallBrickFlexure).statusName, "砌墙砖抗折");
    EXPECT_EQ(testMethod(MethodId::AeratedBlockCompression).recordPrefix, "ZYJQ-");

    std::vector<std::string_view> radioGroup;
    std::vector<std::string_view> ownAxes;
    for (const TestMethod& method : menuMethods()) {
        if (method.inRadioGroup) {
            radioGroup.push_back(method.menuItem);
        }
        if (method.ownChartAxes) {
            ownAxes.push_back(method.menuItem);
        }
    }
    EXPECT_EQ(radioGroup, (std::vector<std::string_view>{"test11", "test21", "test31", "test41", "test51",
                                                         "test61", "test71", "test81"}));
    EXPECT_EQ(ownAxes, std::vector<std::string_view>{"N121"});
}

// Only the aerated blocks bring their own chart axes, and they are the scale the chart has always shown
// for them: 0 to 100 kN in steps of 10, 0 to 20 s in steps of 2, the force titled 载荷(kN).
TEST(MethodCatalogue, OnlyTheAeratedBlocksHaveAxesOfTheirOwn) {
    for (const TestMethod& method : menuMethods()) {
        EXPECT_EQ(method.ownChartAxes.has_value(), method.id == MethodId::AeratedBlockCompression)
            << method.menuItem;
    }
    const auto& blocks = testMethod(MethodId::AeratedBlockCompression).ownChartAxes;
    ASSERT_TRUE(blocks);
    EXPECT_EQ(*blocks, (MethodChartAxes{.forceMinimum = 0,
                                        .forceMaximum = 100,
                                        .forceIncrement = 10,
                                        .timeMinimum = 0,
                                        .timeMaximum = 20,
                                        .timeIncrement = 2,
                                        .forceTitle = "载荷(kN)"}));
}

// A group file names its method by the plug-in's title (试件类型) and begins with the plug-in's prefix; the
// browser finds and the report names the group by the row's record name and prefix.
TEST(MethodCatalogue, EveryDeliveredMethodMatchesWhatItsPluginWrites) {
    std::set<std::string> builtPlugins;
    for (const plugin::MethodDescriptor* descriptor : plugins::allDescriptors()) {
        builtPlugins.insert(descriptor->name);
    }
    for (const TestMethod& method : menuMethods()) {
        SCOPED_TRACE(std::string(method.library));
        const std::string library(method.library);
        ASSERT_EQ(builtPlugins.count(library), method.delivered ? 1u : 0u)
            << "a method is delivered when its plug-in is built from plugins/";
        if (!method.delivered) {
            continue;
        }
        const plugin::MethodDescriptor& descriptor = plugins::descriptorNamed(library);
        EXPECT_EQ(plugin::methodNameWithoutSpaces(descriptor), method.recordName);
        EXPECT_EQ(descriptor.prefix, method.recordPrefix);
        builtPlugins.erase(library);
    }
    // The one plug-in built for no menu entry: stations may load it by other means.
    EXPECT_EQ(builtPlugins, std::set<std::string>{"pasteflex"});
    EXPECT_EQ(plugins::descriptorNamed("pasteflex").prefix, "JJKZ-");
}

TEST(MethodCatalogue, EveryReportTemplateIsShipped) {
    const std::filesystem::path programData = VAMO_PROGRAM_DATA;
    for (const TestMethod& method : menuMethods()) {
        EXPECT_TRUE(method.reportTemplate.starts_with("print/") && method.reportTemplate.ends_with(".rav"))
            << method.reportTemplate;
        EXPECT_TRUE(std::filesystem::is_regular_file(programData / method.reportTemplate))
            << method.reportTemplate << " of " << method.recordName;
    }
}

} // namespace
} // namespace vamo::methods
