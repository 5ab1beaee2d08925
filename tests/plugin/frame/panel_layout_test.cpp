// relayout: fitting the result grid and the parameter group to the panel area.
#include "plugin/frame/panel_layout.h"
#include "plugins/all_descriptors.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vamo::plugin {
namespace {

using plugins::descriptorNamed;

// A panel area from y 100 to 868 (H = 768), a group of 400 and a title of 40 pixels: the group sits 4
// pixels above the bottom, the grid fills from 4 pixels under the title to 4 pixels above the group.
TEST(Relayout, FitsTheGridAndTheGroupToTheHeightOfThePanelArea) {
    for (const char* plugin : {"conccomp", "pasteflex", "wallcomp"}) {
        HostEdges cache;
        const auto geometry = relayout(descriptorNamed(plugin).layout, cache, {100, 868}, 400, 40);
        ASSERT_TRUE(geometry.has_value()) << plugin;
        EXPECT_EQ(*geometry, (PanelGeometry{768 - 400 - 4 - 4 - 44, 768 - 400 - 4})) << plugin;
        EXPECT_EQ(cache, (HostEdges{100, 868})) << plugin;
    }
}

// The group stays where the form can be seen: within a 1024-pixel form in a taller area, and at the
// form's top in an area too short for everything (a group of 400, a title of 40).
TEST(Relayout, KeepsTheGroupWithinTheSeenPartOfTheForm) {
    struct Case {
        int areaHeight;
        PanelGeometry expected;
    };
    const std::vector<Case> cases{
        {1024, {1024 - 400 - 4 - 4 - 44, 1024 - 400 - 4}},
        {1025, {1024 - 400 - 4 - 4 - 44, 1024 - 400 - 4}},
        {1380, {1024 - 400 - 4 - 4 - 44, 1024 - 400 - 4}},
        {452, {0, 452 - 400 - 4}}, // the group just under the title, no room for the grid
        {420, {0, 16}}, // over the title
        {404, {0, 0}},
        {300, {0, 0}}, // the bottom of the group cut off; its top stays in sight
    };
    for (const Case& c : cases) {
        HostEdges cache;
        const auto geometry =
            relayout(descriptorNamed("conccomp").layout, cache, {50, 50 + c.areaHeight}, 400, 40);
        ASSERT_TRUE(geometry.has_value()) << c.areaHeight;
        EXPECT_EQ(*geometry, c.expected) << c.areaHeight;
    }
}

TEST(Relayout, DoesNothingWhileTheHostEdgesStayTheSame) {
    const PanelLayout& layout = descriptorNamed("conccomp").layout;
    HostEdges cache;
    EXPECT_FALSE(relayout(layout, cache, {0, 0}, 400, 40)); // no host window, nothing cached yet
    EXPECT_TRUE(relayout(layout, cache, {0, 700}, 400, 40));
    EXPECT_FALSE(relayout(layout, cache, {0, 700}, 400, 40));
    EXPECT_TRUE(relayout(layout, cache, {10, 710}, 400, 40)); // moved: same height, laid out again
}

TEST(Relayout, IsNotDoneInTheAeratedBlockPanel) {
    HostEdges cache;
    EXPECT_FALSE(relayout(descriptorNamed("aerblock").layout, cache, {0, 700}, 400, 40));
    EXPECT_EQ(descriptorNamed("aerblock").layout.height, 613);
    EXPECT_EQ(descriptorNamed("conccomp").layout.height, 1024);
}

} // namespace
} // namespace vamo::plugin
