#pragma once
#include <string>

namespace lumenvale {

// A control's wish to show its help text: the text, the control's frame in the tooltip boundary's coordinates and a
// shift of the tooltip's centre from the control's centre.
struct ToolbarTooltipRequest {
    struct Frame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        double midX() const { return x + width / 2; }
        friend bool operator==(const Frame&, const Frame&) = default;
    };

    std::string text;
    Frame anchorFrame;
    double preferredOffsetX = 0;

    friend bool operator==(const ToolbarTooltipRequest&, const ToolbarTooltipRequest&) = default;
};

}  // namespace lumenvale
