/*
 * Drives the two diagnostics switches from both sides: a click has to write the setting, and a
 * setting assigned directly has to move the switch. The first test reloads the store for each
 * starting level and compares the level, the write count and the switch around a single click. The
 * second binds both rows to one store, then checks the order of the section's row list.
 */
#include <gtest/gtest.h>

#include "App/Settings/Views/Advanced/HistoryPlaybackDiagnosticsToggleRow.hpp"
#include "App/Settings/Views/Advanced/RecordingDiagnosticsSettingsSection.hpp"
#include "App/Settings/Views/Advanced/SessionDiagnosticsToggleRow.hpp"
#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class SessionDiagnosticsToggleRowTests : public AppSettingsFixture {
protected:
    void SetUp() override { testing::qtTestApplication(); }
};

TEST_F(SessionDiagnosticsToggleRowTests, ClicksWriteOnlyWhenTheLevelDisagreesAndNeverTurnTheRunOff) {
    struct Case {
        const char* before;
        bool shown;
        const char* afterClick;  // null: nothing written
    };
    // The switch shows on from standard upwards. Switching off goes down to core even from verbose
    // or trace, and switching on gives standard from either off or core, so a more detailed
    // earlier level isn't restored.
    const std::vector<Case> cases = {
        {"off", false, "standard"},   {"core", false, "standard"}, {"standard", true, "core"},
        {"verbose", true, "core"},    {"trace", true, "core"},
    };
    for (const auto& c : cases) {
        AppSettings& store = load({{"diagnosticsLevel", DefaultsValue(std::string(c.before))}});
        SessionDiagnosticsToggleRow row(store);
        ASSERT_EQ(row.toggle()->isChecked(), c.shown) << c.before;
        // Taken after the row is built, so that writes made while loading or building it don't
        // enter the comparison.
        const auto writesBefore = writesTo("diagnosticsLevel").size();
        row.toggle()->click();
        EXPECT_EQ(storageName(store.diagnosticsLevel.get()), c.afterClick) << c.before;
        EXPECT_EQ(writesTo("diagnosticsLevel").size(), writesBefore + 1) << c.before;
        EXPECT_EQ(row.toggle()->isChecked(), !c.shown) << c.before;
    }
}

TEST_F(SessionDiagnosticsToggleRowTests, TheSwitchFollowsTheLevelAndTheFlagRowWritesTheFlag) {
    AppSettings& store = load();
    SessionDiagnosticsToggleRow session(store);
    HistoryPlaybackDiagnosticsToggleRow playback(store);
    store.diagnosticsLevel = DiagnosticsLevel::verbose;
    EXPECT_TRUE(session.toggle()->isChecked());
    store.diagnosticsLevel = DiagnosticsLevel::off;
    EXPECT_FALSE(session.toggle()->isChecked());

    EXPECT_FALSE(playback.toggle()->isChecked());
    playback.toggle()->click();
    EXPECT_TRUE(store.historyPlaybackDiagnosticsEnabled.get());
    store.historyPlaybackDiagnosticsEnabled = false;
    EXPECT_FALSE(playback.toggle()->isChecked());

    const auto rows = RecordingDiagnosticsSettingsSection::rows(store);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(dynamic_cast<RowDivider*>(rows[0]) && dynamic_cast<SessionDiagnosticsToggleRow*>(rows[1]) &&
                dynamic_cast<RowDivider*>(rows[2]) && dynamic_cast<HistoryPlaybackDiagnosticsToggleRow*>(rows[3]));
    // Nothing here places the rows in a parent widget, so the test deletes them itself.
    for (QWidget* row : rows) delete row;
}

}  // namespace
}  // namespace lumenvale
