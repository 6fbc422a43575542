/*
 * Checks the small decisions the settings make without the platform: which subtitle layout
 * applies, how cycling moves it, and how the auto-stop slider maps to minutes and back. The layout
 * tests need loaded settings and use the fixture; the slider and name conversions are static or
 * free functions and run without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>

#include "App/Preferences/AppSettings.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"

namespace lumenvale {
namespace {

using Write = InMemoryDefaultsStore::Write;
using Mode = SubtitleLayoutMode;

// Writes made by the load itself are dropped, so the cycling test can compare a full list.
class AppSettingsRulesTests : public AppSettingsFixture {
protected:
    void SetUp() override {
        load();
        defaults->clearWrites();
    }
};

TEST_F(AppSettingsRulesTests, EffectiveLayoutNeedsTranslationForBilingualComparison) {
    auto& s = *settings;
    EXPECT_EQ(s.effectiveSubtitleLayoutMode(false), Mode::lyrics);
    EXPECT_EQ(s.effectiveSubtitleLayoutMode(true), Mode::bilingualCompare);
    // Asking for the effective layout without translation answered lyrics but left the stored
    // choice alone, so bilingual comparison returns once translation does.
    EXPECT_EQ(s.subtitleLayoutMode.get(), Mode::bilingualCompare);
    s.subtitleLayoutMode = Mode::lyrics;
    EXPECT_EQ(s.effectiveSubtitleLayoutMode(true), Mode::lyrics);
    EXPECT_EQ(s.effectiveSubtitleLayoutMode(false), Mode::lyrics);
}

TEST_F(AppSettingsRulesTests, CyclingTogglesWithTranslationAndAlwaysStoresLyricsWithout) {
    auto& s = *settings;
    s.subtitleLayoutMode = Mode::lyrics;
    s.cycleSubtitleLayoutMode(true);
    EXPECT_EQ(s.subtitleLayoutMode.get(), Mode::bilingualCompare);
    s.cycleSubtitleLayoutMode(true);
    EXPECT_EQ(s.subtitleLayoutMode.get(), Mode::lyrics);

    s.subtitleLayoutMode = Mode::bilingualCompare;
    defaults->clearWrites();
    s.cycleSubtitleLayoutMode(false);
    s.cycleSubtitleLayoutMode(false);
    EXPECT_EQ(s.subtitleLayoutMode.get(), Mode::lyrics);
    // A layout assignment writes the mode and then the older Boolean key. The second call finds
    // lyrics already set and writes both again.
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"subtitleLayoutMode", "lyrics"},
                                                      {"subtitleLyricsLayout", true},
                                                      {"subtitleLayoutMode", "lyrics"},
                                                      {"subtitleLyricsLayout", true}}));
}

// Positions 0 to 5 match the minutes, and 6, 7 and 8 stand for 10, 15 and 20. Minutes without a
// position, such as 7 or -3, fall back to position 1.
TEST(AppSettingsSliderTests, MinutesMapToSliderPositions) {
    const std::pair<std::int64_t, int> cases[] = {{0, 0}, {1, 1}, {5, 5},  {10, 6},  {15, 7},
                                                  {20, 8}, {7, 1}, {-3, 1}, {100, 1}, {6, 1}};
    for (const auto& [minutes, index] : cases) {
        EXPECT_EQ(AppSettings::audioInactivityAutoStopSliderIndex(minutes), index) << minutes;
    }
}

// The value is rounded before the lookup: 5.5 becomes 6 and gives 10 minutes, 8.49 becomes 8 and
// gives 20. 8.5 becomes 9, past the table, and gives 1 minute; -0.5 becomes -1 with the same
// result, while -0.4 rounds to 0.
TEST(AppSettingsSliderTests, SliderValuesRoundHalfAwayFromZeroIntoTheTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, std::int64_t> cases[] = {
        {2.5, 3}, {5.5, 10}, {8.49, 20}, {8.5, 1}, {-0.4, 0}, {-0.5, 1}, {nan, 1}, {inf, 1}, {-inf, 1}, {0.0, 0},
        {6.0, 10}, {7.0, 15}, {1e300, 1},
    };
    for (const auto& [value, minutes] : cases) {
        EXPECT_EQ(AppSettings::audioInactivityAutoStopMinutesForSliderValue(value), minutes) << value;
    }
}

// Stored names are matched with their exact case, and an unknown name gives no value, so the
// caller has to supply a default.
TEST(SubtitleLayoutModeTests, RawValuesAndTitles) {
    EXPECT_EQ(subtitleLayoutModeFromString("lyrics"), Mode::lyrics);
    EXPECT_EQ(subtitleLayoutModeFromString("bilingualCompare"), Mode::bilingualCompare);
    EXPECT_FALSE(subtitleLayoutModeFromString("Lyrics"));
    EXPECT_EQ(title(Mode::lyrics), "分区布局");
    EXPECT_EQ(title(Mode::bilingualCompare), "双语对照");
    EXPECT_EQ(recogniserDiagnosticsModeFromString("fullRaw"), RecogniserDiagnosticsMode::fullRaw);
    EXPECT_FALSE(recogniserDiagnosticsModeFromString("fullraw"));
}

}  // namespace
}  // namespace lumenvale
