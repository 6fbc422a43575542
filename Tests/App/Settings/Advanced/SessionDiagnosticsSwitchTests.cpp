/*
 * Checks how a two-way switch is laid over five diagnostics levels, and when flipping it leaves
 * the level alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "App/Settings/Advanced/SessionDiagnosticsSwitch.hpp"

namespace lumenvale {
namespace {

TEST(SessionDiagnosticsSwitchTests, TheSwitchMovesBetweenCoreAndStandardAndWritesOnlyChanges) {
    using Level = DiagnosticsLevel;
    struct Case {
        Level before;
        bool shown;
        std::optional<Level> switchedOn;
        std::optional<Level> switchedOff;
    };
    // No value means nothing to write. Switching on keeps verbose and trace rather than lowering
    // them to standard, and switching off keeps off rather than raising it to core.
    const std::vector<Case> cases = {
        {Level::off, false, Level::standard, std::nullopt},
        {Level::core, false, Level::standard, std::nullopt},
        {Level::standard, true, std::nullopt, Level::core},
        {Level::verbose, true, std::nullopt, Level::core},
        {Level::trace, true, std::nullopt, Level::core},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionDiagnosticsSwitch::isOn(c.before), c.shown) << rawValue(c.before);
        EXPECT_EQ(SessionDiagnosticsSwitch::levelAfter(c.before, true), c.switchedOn) << rawValue(c.before);
        EXPECT_EQ(SessionDiagnosticsSwitch::levelAfter(c.before, false), c.switchedOff) << rawValue(c.before);
    }
}

}  // namespace
}  // namespace lumenvale
