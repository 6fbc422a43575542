/*
 * Checks where a toolbar tooltip is placed and which of several published requests is shown. The
 * placement half calls the static offset functions with plain numbers; the other half publishes
 * and withdraws requests under two sources and counts the change signals.
 */
#include <gtest/gtest.h>

#include "App/Subtitle/ToolbarTooltipBoundaryModifier.hpp"

namespace lumenvale {
namespace {

ToolbarTooltipRequest toolbarTooltipRequest(double x, double width, double offset = 0, std::string text = "帮助") {
    return {std::move(text), {x, 11, width, 24}, offset};
}

TEST(ToolbarTooltipBoundaryModifierTest, TheTooltipIsCentredUnderItsAnchorAndKeptInsideThePaddings) {
    struct Case {
        const char* name;
        ToolbarTooltipRequest request;
        double tooltipWidth;
        double boundaryWidth;
        double left;
    };
    // The left edge is anchor centre plus shift minus half the tooltip: 300 + 14 - 50 = 264. It is
    // then kept between 10 and 800 - 100 - 10 = 690, so 724 becomes 690 and -34 becomes 10. A
    // tooltip wider than the room takes the left padding. When a width is zero the result is the
    // centre plus the shift: 314, or 306 with -8.
    const std::vector<Case> cases = {
        {"centred", toolbarTooltipRequest(300, 28), 100, 800, 264},
        {"preferred shift", toolbarTooltipRequest(300, 28, -30), 100, 800, 234},
        {"near the right edge", toolbarTooltipRequest(760, 28), 100, 800, 690},
        {"near the left edge", toolbarTooltipRequest(2, 28), 100, 800, 10},
        {"settings shift at the right edge", toolbarTooltipRequest(758, 28, -30), 100, 800, 690},
        {"wider than the room", toolbarTooltipRequest(300, 28), 900, 800, 10},
        {"no boundary width yet", toolbarTooltipRequest(300, 28, -8), 100, 0, 306},
        {"no tooltip width", toolbarTooltipRequest(300, 28), 0, 800, 314},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ToolbarTooltipBoundaryModifier::xOffset(c.request, c.tooltipWidth, c.boundaryWidth, 10),
                         c.left);
    }
    // The anchor ends at 11 + 24 = 35, and the tooltip starts 8 below that.
    EXPECT_DOUBLE_EQ(ToolbarTooltipBoundaryModifier::yOffset(toolbarTooltipRequest(0, 28)), 43);
}

TEST(ToolbarTooltipBoundaryModifierTest, TheLastSourceWithARequestIsShownAndOnlyItsChangesAreAnnounced) {
    ToolbarTooltipBoundaryModifier boundary(10);
    int changes = 0;
    const Subscription subscription = boundary.changed().connect([&changes] { ++changes; });
    // Their addresses serve as the sources' keys; the values are not used.
    const int first = 0;
    const int second = 0;
    EXPECT_FALSE(boundary.shownRequest());

    boundary.publish(&first, std::nullopt);
    boundary.publish(&second, std::nullopt);
    EXPECT_EQ(changes, 0);
    boundary.publish(&first, toolbarTooltipRequest(10, 28, 0, "one"));
    EXPECT_EQ(boundary.shownRequest()->text, "one");
    boundary.publish(&second, toolbarTooltipRequest(50, 28, 0, "two"));
    EXPECT_EQ(boundary.shownRequest()->text, "two");
    // The earlier source changing behind the later one changes nothing that shows.
    boundary.publish(&first, toolbarTooltipRequest(12, 28, 0, "one moved"));
    EXPECT_EQ(changes, 2);
    boundary.publish(&second, std::nullopt);
    EXPECT_EQ(boundary.shownRequest()->text, "one moved");
    boundary.remove(&first);
    EXPECT_FALSE(boundary.shownRequest());
    // Two more than before: withdrawing the second source uncovers the first, and removing the
    // first leaves nothing shown.
    EXPECT_EQ(changes, 4);
    // An empty text is still a request.
    boundary.publish(&second, toolbarTooltipRequest(50, 28, 0, ""));
    ASSERT_TRUE(boundary.shownRequest());
    EXPECT_EQ(boundary.shownRequest()->text, "");
}

}  // namespace
}  // namespace lumenvale
