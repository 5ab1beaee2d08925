#pragma once

#include "plugin/frame/method_descriptor.h"

#include <optional>

namespace vamo::plugin {

// The top and bottom edge on the screen of the area the panel lives in (0, 0 when there is none).
struct HostEdges {
    int top = 0;
    int bottom = 0;

    friend bool operator==(const HostEdges&, const HostEdges&) = default;
};

struct PanelGeometry {
    int gridHeight;
    int groupTop;

    friend bool operator==(const PanelGeometry&, const PanelGeometry&) = default;
};

// The gap between the title, the grid, the parameter group and the bottom of the panel area.
inline constexpr int kPanelMargin = 4;

// relayout: fits the result grid and the parameter group to the height H of the panel area in the host
// window: the group sits at the bottom of what is seen of the form (H, or the form's height when the
// area is taller), never above the form's top; the grid fills the height between the title and the group.
// Nothing to do (no value) when the plug-in does not relayout, there is no area, or the edges equal the
// cached ones; otherwise the cache takes the new edges.
std::optional<PanelGeometry> relayout(const PanelLayout& layout, HostEdges& cache, HostEdges area,
                                      int groupHeight, int titleHeight);

} // namespace vamo::plugin
