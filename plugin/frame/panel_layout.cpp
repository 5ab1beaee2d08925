#include "plugin/frame/panel_layout.h"

namespace vamo::plugin {

std::optional<PanelGeometry> relayout(const PanelLayout& layout, HostEdges& cache, HostEdges area,
                                      int groupHeight, int titleHeight) {
    if (!layout.relayout || area == cache || area.bottom <= area.top) {
        return std::nullopt;
    }
    cache = area;
    const int height = area.bottom - area.top;
    const int groupTop = height - groupHeight - kPanelMargin;
    const int gridTop = titleHeight + kPanelMargin;
    return PanelGeometry{groupTop - kPanelMargin - gridTop, groupTop};
}

} // namespace vamo::plugin
