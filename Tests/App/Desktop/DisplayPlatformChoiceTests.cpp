/*
 * Checks how facts about the session become one of three results: start with a platform to set,
 * start with the person's own setting left alone, or refuse with a message. A table covers the
 * plain combinations by comparing all result fields, and a second test looks inside the message
 * for a named platform that can't open.
 */
#include "App/Desktop/DisplayPlatformChoice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumenvale::testing {
namespace {

using Outcome = DisplayPlatformChoice::Outcome;

struct Case {
    const char* desktop;
    DisplayPlatformFacts facts;
    Outcome outcome;
    // Empty both on a refusal and when the person already named a platform; in the second case
    // nothing is overwritten.
    std::optional<std::string> platformToSet;
    bool nativeWayland;
    // Empty on the rows that start.
    std::string_view refusal;
};

TEST(DisplayPlatformChoice, AnXDisplayWinsAndNativeWaylandIsTheFallback) {
    const Case cases[] = {
        // GNOME on Wayland sets both: the X11 window through Xwayland, whether or not qt6-wayland is installed.
        {"Wayland with Xwayland and the plugin", {"", true, true, true, true}, Outcome::start, "xcb", false, {}},
        {"Wayland with Xwayland, no plugin", {"", true, true, true, false}, Outcome::start, "xcb", false, {}},
        {"plain X11", {"", true, false, true, false}, Outcome::start, "xcb", false, {}},
        {"Wayland without Xwayland, plugin", {"", false, true, true, true}, Outcome::start, "wayland", true, {}},
        {"Wayland without Xwayland, no plugin", {"", false, true, true, false}, Outcome::refuse, std::nullopt, false,
         DisplayPlatformChoice::noWaylandPluginMessage},
        {"no display at all", {"", false, false, true, true}, Outcome::refuse, std::nullopt, false,
         DisplayPlatformChoice::noDisplayMessage},
        // What the person names is kept, as long as it can open.
        {"person asks for Wayland", {"wayland", true, true, true, true}, Outcome::start, std::nullopt, true, {}},
        {"person asks for xcb", {"xcb", true, true, true, true}, Outcome::start, std::nullopt, false, {}},
        {"person's list, first unusable", {"wayland;xcb", true, true, true, false}, Outcome::start, std::nullopt,
         false, {}},
        {"person's options after a colon", {"xcb:nograb", true, false, true, false}, Outcome::start, std::nullopt,
         false, {}},
        {"offscreen needs no display", {"offscreen", false, false, true, false}, Outcome::start, std::nullopt, false,
         {}},
    };
    // In the facts, the first flag is the X display, the second the Wayland display and the last
    // the Wayland plugin. For example, "wayland;xcb" with both displays but no plugin skips its
    // first entry and starts on xcb, so nativeWayland is false and there is nothing to set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        const DisplayPlatformChoice choice = DisplayPlatformChoice::choose(c.facts);
        EXPECT_EQ(choice.outcome, c.outcome);
        EXPECT_EQ(choice.platformToSet, c.platformToSet);
        EXPECT_EQ(choice.nativeWayland, c.nativeWayland);
        EXPECT_EQ(choice.refusal, c.refusal);
    }
}

TEST(DisplayPlatformChoice, APlatformThePersonNamedThatCannotOpenIsRefusedInChineseWithItsName) {
    // A Wayland display is there but its plugin isn't, and there is no X display. The person's
    // choice is refused by name.
    const DisplayPlatformChoice choice = DisplayPlatformChoice::choose({"wayland", false, true, true, false});
    EXPECT_EQ(choice.outcome, Outcome::refuse);
    EXPECT_NE(choice.refusal.find("“wayland”"), std::string::npos) << choice.refusal;
    EXPECT_TRUE(choice.refusal.starts_with("Lumenvale：")) << choice.refusal;
}

}  // namespace
}  // namespace lumenvale::testing
