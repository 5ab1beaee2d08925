#include "plugin/frame/panel_layout.h"

#include <algorithm>

namespace vamo::plugin {

std::optional<PanelGeometry> relayout(const PanelLayout& layout, HostEdges& cache, HostEdges area,
                                      int groupHeight, int titleHeight) {
    if (!layout.relayout || area == cache || area.bottom <= area.top) {
        return std::nullopt;
    }
    cache = area;
    // What is seen of the panel: the form is cut by the area, and an area taller than the form (a tall
    // screen) shows nothing below the form.
    const int visibleHeight = std::min(area.bottom - area.top, layout.height);
    // In an area too short for the title, the grid and the group, the group keeps its fields in sight.
    const int groupTop = std::max(0, visibleHeight - groupHeight - kPanelMargin);
    const int gridTop = titleHeight + kPanelMargin;
    return PanelGeometry{std::max(0, groupTop - kPanelMargin - gridTop), groupTop};
}

} // namespace vamo::plugin
