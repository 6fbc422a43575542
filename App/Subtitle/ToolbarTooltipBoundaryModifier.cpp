/*
 * Keeps one optional tooltip request per source and signals when the one that shows changes.
 * publish and remove take the shown request before they edit the list and compare it afterwards,
 * so a change to a covered source stays silent.
 */
#include "App/Subtitle/ToolbarTooltipBoundaryModifier.hpp"

#include <algorithm>

namespace lumenvale {

void ToolbarTooltipBoundaryModifier::publish(SourceKey source, std::optional<ToolbarTooltipRequest> request) {
    const auto before = shownRequest();
    auto found = std::find_if(sources_.begin(), sources_.end(), [source](const auto& entry) {
        return entry.first == source;
    });
    if (found == sources_.end()) {
        sources_.emplace_back(source, std::move(request));
    } else {
        // Replaced in place, so the source keeps its rank; a withdrawn request leaves an empty
        // entry that shownRequest passes over.
        found->second = std::move(request);
    }
    announceIfChanged(before);
}

void ToolbarTooltipBoundaryModifier::remove(SourceKey source) {
    const auto before = shownRequest();
    std::erase_if(sources_, [source](const auto& entry) { return entry.first == source; });
    announceIfChanged(before);
}

std::optional<ToolbarTooltipRequest> ToolbarTooltipBoundaryModifier::shownRequest() const {
    for (auto entry = sources_.rbegin(); entry != sources_.rend(); ++entry) {
        if (entry->second) return entry->second;
    }
    return std::nullopt;
}

void ToolbarTooltipBoundaryModifier::announceIfChanged(const std::optional<ToolbarTooltipRequest>& before) {
    if (shownRequest() != before) changed_.send();
}

double ToolbarTooltipBoundaryModifier::xOffset(const ToolbarTooltipRequest& request, double tooltipWidth,
                                               double boundaryWidth, double edgePadding) {
    const double half = tooltipWidth / 2;
    const double centre = request.anchorFrame.midX() + request.preferredOffsetX;
    if (boundaryWidth <= 0 || tooltipWidth <= 0) return centre;
    const double lower = half + edgePadding;
    // The max keeps lower <= upper, which std::clamp requires. Tooltip 100, boundary 300, padding
    // 8: the centre stays within 58 to 242, so a centre of 20 gives a left edge of 8.
    const double upper = std::max(boundaryWidth - edgePadding - half, lower);
    return std::clamp(centre, lower, upper) - half;
}

}  // namespace lumenvale
