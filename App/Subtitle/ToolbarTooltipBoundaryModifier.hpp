#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "App/Subtitle/ToolbarTooltipRequest.hpp"
#include "Core/Runtime/Events/Signal.hpp"

namespace lumenvale {

// Collects the tooltip requests of the controls inside one container and decides which one shows and where. Sources
// are kept in the order they joined, which is the order of the controls in the container; the last one with a
// request wins. Main executor only.
class ToolbarTooltipBoundaryModifier {
public:
    explicit ToolbarTooltipBoundaryModifier(double edgePadding) : edgePadding_(edgePadding) {}
    ToolbarTooltipBoundaryModifier(const ToolbarTooltipBoundaryModifier&) = delete;
    ToolbarTooltipBoundaryModifier& operator=(const ToolbarTooltipBoundaryModifier&) = delete;

    using SourceKey = const void*;

    // A source's current request; none withdraws it. A source not seen before joins at the end.
    void publish(SourceKey source, std::optional<ToolbarTooltipRequest> request);
    void remove(SourceKey source);

    // The request whose tooltip shows: the last one in source order.
    std::optional<ToolbarTooltipRequest> shownRequest() const;
    // Announced when the shown request changes (appears, goes, or another text or place).
    Signal<>& changed() { return changed_; }

    double edgePadding() const { return edgePadding_; }
    double xOffset(const ToolbarTooltipRequest& request, double tooltipWidth, double boundaryWidth) const {
        return xOffset(request, tooltipWidth, boundaryWidth, edgePadding_);
    }
    // The tooltip's left edge: centred under the anchor plus the preferred shift, kept `edgePadding` inside both
    // edges; a tooltip wider than the room between the paddings is pinned to the left padding. Without a width yet,
    // the left edge is the shifted centre itself.
    static double xOffset(const ToolbarTooltipRequest& request, double tooltipWidth, double boundaryWidth,
                          double edgePadding);

    // The y of the tooltip's top edge: 32 below the anchor's top, 8 under a 24 high control.
    static double yOffset(const ToolbarTooltipRequest& request) { return request.anchorFrame.y + 32; }

private:
    void announceIfChanged(const std::optional<ToolbarTooltipRequest>& before);

    double edgePadding_;
    std::vector<std::pair<SourceKey, std::optional<ToolbarTooltipRequest>>> sources_;
    Signal<> changed_;
};

}  // namespace lumenvale
