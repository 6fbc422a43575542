/*
 * Checks how a trigger, the reason a session was started or stopped, turns into log fields. The
 * factories fill in a token, a category, a user-initiated flag and a map of text details;
 * `logFields()` flattens these into one JSON object, and `mergedInto()` lays that object over
 * existing fields.
 */
#include "App/Session/Control/LiveSessionControlTrigger.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

// Details get the prefix "trigger.", so the detail "shortcut" is logged as "trigger.shortcut". A
// trigger without details, such as the pending restart, yields just the three fixed fields.
TEST(LiveSessionControlTriggerTests, LogFieldsCarryTheTriggerAndEachDetail) {
    EXPECT_EQ(LiveSessionControlTrigger::keyboardShortcut().logFields(),
              (nlohmann::json{{"trigger", "keyboard.shortcut.toggleRecord"},
                              {"triggerCategory", "keyboard"},
                              {"triggerUserInitiated", true},
                              {"trigger.shortcut", "toggleRecord"},
                              {"trigger.key", "space"}}));
    EXPECT_EQ(LiveSessionControlTrigger::pendingRestart().logFields(),
              (nlohmann::json{{"trigger", "session.pendingRestart"},
                              {"triggerCategory", "internal"},
                              {"triggerUserInitiated", false}}));
}

TEST(LiveSessionControlTriggerTests, InactivityTimeoutWritesBothSecondsWithThreeDecimals) {
    const auto trigger = LiveSessionControlTrigger::audioInactivityTimeout(300, 300);
    EXPECT_EQ(trigger.token, "audio.inactivity.timeout");
    EXPECT_EQ(trigger.category, "automatic");
    EXPECT_FALSE(trigger.userInitiated);
    EXPECT_EQ(trigger.details, (std::map<std::string, std::string>{{"idleSeconds", "300.000"},
                                                                   {"timeoutSeconds", "300.000"}}));
    const auto fields = trigger.logFields();
    EXPECT_EQ(fields["trigger.idleSeconds"], "300.000");
    EXPECT_EQ(fields["trigger.timeoutSeconds"], "300.000");
    // The text is rounded, not cut off: 61.23456 becomes "61.235", where cutting would give
    // "61.234".
    EXPECT_EQ(LiveSessionControlTrigger::audioInactivityTimeout(61.23456, 60).details.at("idleSeconds"), "61.235");
}

// On a key clash the trigger's own value wins, so "overwritten" gives way to
// "toolbar.listeningPill", while "source" has no counterpart and stays.
TEST(LiveSessionControlTriggerTests, MergedFieldsReplaceEqualKeysAndKeepTheOthers) {
    const auto merged = LiveSessionControlTrigger::toolbarPill().mergedInto(
        {{"source", "systemAudio"}, {"trigger", "overwritten"}});
    EXPECT_EQ(merged, (nlohmann::json{{"source", "systemAudio"},
                                      {"trigger", "toolbar.listeningPill"},
                                      {"triggerCategory", "toolbar"},
                                      {"triggerUserInitiated", true}}));
}

}  // namespace
}  // namespace lumenvale
