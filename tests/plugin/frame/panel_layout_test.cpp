// relayout: fitting the result grid and the parameter group to the panel area.
#include "plugin/frame/panel_layout.h"
#include "plugins/all_descriptors.h"

#include <gtest/gtest.h>

#include <ostream>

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
