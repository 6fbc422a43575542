/*
 * Applies the tuning profiles and the reset methods to settings kept over an in-memory store, then
 * compares the loaded values, the ordered list of writes and the number of change announcements.
 * It also pins the text of the tuning snapshot line by line, and the choice of a translation
 * target from the installed language pairs. The fixture loads once and empties the write log
 * before a test body runs, so a test that changes options first empties it again before the call
 * it measures. Calling load inside a test replaces both store and settings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <locale>
#include <string>
#include <vector>

#include "App/Preferences/AppSettings.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"

namespace lumenvale {
namespace {

using Write = InMemoryDefaultsStore::Write;

// Loading on empty defaults writes repaired keys of its own. SetUp drops those, so that an exact
// list of writes holds just what the test body caused.
class AppSettingsPresetsTests : public AppSettingsFixture {
protected:
    void SetUp() override {
        load();
        defaults->clearWrites();
    }
};

// Splits at newlines and keeps empty pieces: an empty text gives one empty line, and a newline at
// the very end gives an extra empty line. The size checks on the snapshot therefore also catch a
// stray newline at its end.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::string::size_type start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        // On the last piece end is npos, and npos - start is still at least as large as what
        // remains, so substr stops at the end of the text.
        result.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return result;
        start = end + 1;
    }
}

// A locale that writes a comma as decimal separator, as many users' do.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// Comparing the whole list checks order, values and the absence of other writes at once. Options
// that already hold the profile's value, such as smoothStreaming at true, are still written.
TEST_F(AppSettingsPresetsTests, LowLatencyWritesItsGroupInOrder) {
    auto& s = *settings;
    s.applyLowLatencyProfile();
    const std::vector<Write> expected = {
        {"recordWhileCaptioning", true},
        {"sessionDiagnosticsEnabled", true},
        {"smoothStreaming", true},
        {"smoothPaceMS", 100},
        {"sentenceSegmentation", true},
        {"translationBackend", "苹果"},
        {"translationTargetLanguage", "zh-Hans"},
        {"softTranslationEnabled", true},
        {"trueFreeze", true},
        {"freezeStableSeconds", 0.35},
        {"translationDrainTimeoutSeconds", 2.0},
        {"duplicateCommitWindowSeconds", 3.0},
        {"perfSampleIntervalSeconds", 1.0},
        {"appleAnalyzerEarlyFinalize", true},
        {"appleAnalyzerHistoryRefinement", true},
        {"diagnosticsLevel", "standard"},
        // The level's synchronisation: the session flag is already true, the mode was off.
        {"appleAnalyzerDiagnosticsMode", "summary"},
        {"clauseLevelSegmentation", true},
        {"softCaptionEnabled", true},
        {"softCaptionStableSeconds", 0.2},
        {"subtitleReviewAutoReturnSeconds", 30},
    };
    EXPECT_EQ(defaults->writes(), expected);
    EXPECT_EQ(LumenvaleLog::currentLevel(), DiagnosticsLevel::standard);
    // The profile leaves the recognition option alone, so nothing asks for a preheat.
    EXPECT_EQ(preheater.calls, 0);
}

TEST_F(AppSettingsPresetsTests, PresetsDifferOnlyInTheirTuningRows) {
    auto& s = *settings;
    s.applyStableTranslationProfile();
    EXPECT_EQ(s.smoothPaceMS.get(), 150);
    EXPECT_DOUBLE_EQ(s.freezeStableSeconds.get(), 1.0);
    EXPECT_DOUBLE_EQ(s.translationDrainTimeoutSeconds.get(), 6.0);
    EXPECT_DOUBLE_EQ(s.duplicateCommitWindowSeconds.get(), 5.0);
    EXPECT_DOUBLE_EQ(s.softCaptionStableSeconds.get(), 0.45);

    s.selectedRecognitionOptionID = "apple-analyzer-en-gb";
    s.applyStressTestProfile();
    EXPECT_EQ(s.smoothPaceMS.get(), 120);
    EXPECT_DOUBLE_EQ(s.perfSampleIntervalSeconds.get(), 1.0);
    EXPECT_EQ(s.selectedRecognitionOptionID.get(), "apple-analyzer-en-gb");

    s.applyLowLatencyProfile();
    // The recognition option was assigned earlier in this test, which may have preheated too, so
    // the count is taken as a difference. The recommended defaults put the option back to
    // apple-analyzer-en and ask for one preheat.
    const int preheatsBefore = preheater.calls;
    // The low-latency profile has just set soft translation to true and the freeze delay to 0.35,
    // so the false and 0.6 read below must come from this call.
    s.applyInternalBetaRecommendedDefaults();
    EXPECT_EQ(s.smoothPaceMS.get(), 100);
    EXPECT_EQ(s.selectedRecognitionOptionID.get(), "apple-analyzer-en");
    EXPECT_EQ(preheater.calls, preheatsBefore + 1);
    EXPECT_FALSE(s.softTranslationEnabled.get());
    EXPECT_DOUBLE_EQ(s.freezeStableSeconds.get(), 0.6);
}

TEST_F(AppSettingsPresetsTests, PresetFromTraceEndsAtStandardAndTwiceStillAnnouncesTwenty) {
    auto& s = *settings;
    s.diagnosticsLevel = DiagnosticsLevel::trace;
    s.applyStressTestProfile();
    EXPECT_EQ(s.diagnosticsLevel.get(), DiagnosticsLevel::standard);
    EXPECT_EQ(s.recogniserDiagnosticsMode.get(), RecogniserDiagnosticsMode::summary);
    EXPECT_TRUE(s.sessionDiagnosticsEnabled.get());

    int announced = 0;
    const Subscription willChange = s.objectWillChange().connect([&] { ++announced; });
    defaults->clearWrites();
    s.applyStressTestProfile();
    // A repeat assigns equal values and still announces them. The first run already brought the
    // mode to summary, so the level's synchronisation adds nothing: 20 here, against the 21 rows
    // of the low-latency list above, which starts with the mode off.
    EXPECT_EQ(announced, 20);
    EXPECT_EQ(defaults->writes().size(), 20u);
}

TEST_F(AppSettingsPresetsTests, SnapshotOfDefaultsUsesAPointInEveryLocale) {
    // The new locale owns the facet and deletes it with its last copy. The global locale is shared
    // by the whole process, so it is put back right after the text is made, before an expectation
    // can print or another test can run.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    const std::string text = settings->currentTuningSummaryText();
    std::locale::global(previous);
    // Decimals are fixed per row: two for the stable delays, one for the other seconds, none for
    // integers. There is no newline at the end.
    const std::string expected =
        "Lumenvale tuning snapshot\n"
        "profileDefault=内测推荐\n"
        "recognition=apple-analyzer-en\n"
        "translationBackend=苹果\n"
        "translationTarget=zh-Hans\n"
        "softTranslationEnabled=false\n"
        "sentenceSegmentation=true\n"
        "trueFreeze=true\n"
        "freezeStableSeconds=0.60\n"
        "clauseLevelSegmentation=true\n"
        "softCaptionEnabled=true\n"
        "softCaptionStableSeconds=0.30\n"
        "subtitleBottomPadding=100\n"
        "subtitleReviewAutoReturnSeconds=30\n"
        "appleAnalyzerEarlyFinalize=true\n"
        "appleAnalyzerHistoryRefinement=true\n"
        "diagnosticsLevel=core\n"
        "appleAnalyzerDiagnosticsMode=off\n"
        "translationDrainTimeoutSeconds=4.0\n"
        "duplicateCommitWindowSeconds=4.0\n"
        "smoothStreaming=true\n"
        "smoothPaceMS=150\n"
        "recordWhileCaptioning=true\n"
        "recordLosslessAudio=true\n"
        "sessionDiagnosticsEnabled=false\n"
        "perfSampleIntervalSeconds=2.0";
    EXPECT_EQ(text, expected);
}

TEST_F(AppSettingsPresetsTests, SnapshotReflectsAPreset) {
    auto& s = *settings;
    s.applyLowLatencyProfile();
    s.freezeStableSeconds = 0.125;
    const auto snapshot = lines(s.currentTuningSummaryText());
    // Stops the test on a short snapshot, because the rows below are read by index: the title at
    // 0, then 25 key=value rows.
    ASSERT_EQ(snapshot.size(), 26u);
    EXPECT_EQ(snapshot[0], "Lumenvale tuning snapshot");
    // The row names the recommended profile although the low-latency one was applied, so it does
    // not tell which profile is in use.
    EXPECT_EQ(snapshot[1], "profileDefault=内测推荐");
    EXPECT_EQ(snapshot[5], "softTranslationEnabled=true");
    // 0.125 is exact in binary, so cutting it to two decimals is a true tie, which goes to the
    // even digit: 0.12, not 0.13.
    EXPECT_EQ(snapshot[8], "freezeStableSeconds=0.12");
    EXPECT_EQ(snapshot[11], "softCaptionStableSeconds=0.20");
    EXPECT_EQ(snapshot[16], "diagnosticsLevel=standard");
    EXPECT_EQ(snapshot[17], "appleAnalyzerDiagnosticsMode=summary");
    EXPECT_EQ(snapshot[18], "translationDrainTimeoutSeconds=2.0");
    EXPECT_EQ(snapshot[21], "smoothPaceMS=100");
    EXPECT_EQ(snapshot[24], "sessionDiagnosticsEnabled=true");
    EXPECT_EQ(snapshot[25], "perfSampleIntervalSeconds=1.0");
}

TEST_F(AppSettingsPresetsTests, SnapshotWritesHugeStoredNumbersInFull) {
    const double largest = std::numeric_limits<double>::max();
    auto& s =
        load({{"freezeStableSeconds", DefaultsValue(1e300)}, {"perfSampleIntervalSeconds", DefaultsValue(-largest)}});
    // glibc's printf writes every digit of a double, which is what the snapshot owes as well.
    const auto printed = [](const char* format, double value) {
        // 512 characters are enough: 1e300 with two decimals takes 304, and the negative maximum
        // with one decimal takes 312.
        std::vector<char> text(512);
        // snprintf returns the length without the terminating null, so the resize drops that null
        // and the unused tail.
        text.resize(static_cast<std::size_t>(std::snprintf(text.data(), text.size(), format, value)));
        return std::string(text.begin(), text.end());
    };
    const auto snapshot = lines(s.currentTuningSummaryText());
    ASSERT_EQ(snapshot.size(), 26u);
    EXPECT_EQ(snapshot[8], "freezeStableSeconds=" + printed("%.2f", 1e300));
    EXPECT_EQ(snapshot[25], "perfSampleIntervalSeconds=" + printed("%.1f", -largest));
    // A null inside the row would show that unfilled buffer space had been copied into the text.
    EXPECT_EQ(snapshot[8].find('\0'), std::string::npos);
}

TEST_F(AppSettingsPresetsTests, SubtitleResetRestoresTwentyOptionsAndLeavesTheRest) {
    auto& s = *settings;
    s.mergeBilingualRows = true;
    s.compactToolbar = true;
    s.subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    s.sourceFontSize = 40;
    s.bgOpacity = 30;
    s.showHistoryInSubtitleToolbar = true;
    int announced = 0;
    const Subscription willChange = s.objectWillChange().connect([&] { ++announced; });
    defaults->clearWrites();
    s.resetSubtitleDefaults();
    // Of these twenty, four were moved above, so the count also shows that assigning an unchanged
    // default is announced. The two options set to true first are outside the group and stay as
    // they are.
    EXPECT_EQ(announced, 20);
    EXPECT_TRUE(s.mergeBilingualRows.get());
    EXPECT_TRUE(s.compactToolbar.get());
    EXPECT_EQ(s.subtitleLayoutMode.get(), SubtitleLayoutMode::bilingualCompare);
    EXPECT_EQ(s.sourceFontSize.get(), 24);
    EXPECT_EQ(s.bgOpacity.get(), 100);
    EXPECT_FALSE(s.showHistoryInSubtitleToolbar.get());
    // The layout setter keeps the older Boolean key in step with the mode: bilingualCompare is
    // stored there as false.
    EXPECT_EQ(writesTo("subtitleLyricsLayout"), std::vector<DefaultsValue>{false});
    // 2210644 is 0x21BB54, the default highlight colour as the store holds it.
    EXPECT_EQ(writesTo("highlightColorHex"), std::vector<DefaultsValue>{2210644});
}

TEST_F(AppSettingsPresetsTests, ShortcutResetRestoresEveryPairInOrder) {
    auto& s = *settings;
    s.shortcutCopyKeyCode = 9;
    s.shortcutCopyOriginalModifiers = AppSettings::commandModifier;
    defaults->clearWrites();
    s.resetShortcutDefaults();
    EXPECT_EQ(s.shortcutCopyKeyCode.get(), 8);
    EXPECT_EQ(s.shortcutCopyModifiers.get(), 0x100000u);
    EXPECT_EQ(s.shortcutCopyOriginalModifiers.get(), 0x180000u);
    // Nine shortcuts with two keys apiece give 18 writes, modifiers before key code: odd indexes
    // such as 13 and 17 are key codes.
    ASSERT_EQ(defaults->writes().size(), 18u);
    EXPECT_EQ(defaults->writes()[0], (Write{"shortcutCopyModifiers", 1048576}));
    EXPECT_EQ(defaults->writes()[13], (Write{"shortcutToggleRecordKeyCode", 49}));
    EXPECT_EQ(defaults->writes()[17], (Write{"shortcutSwapLayoutKeyCode", 15}));
}

// Without a stored choice the target in effect is a default that may move with the installed
// pairs: es and fr give es, but zh-Hans is preferred wherever it is listed. A stored choice stays
// even if no pair serves it.
TEST_F(AppSettingsPresetsTests, TheTargetFollowsTheInstalledPairsOnlyUntilThePersonChoosesOne) {
    struct Case {
        const char* name;
        SeededDefaults stored;
        std::vector<std::string> installed;
        std::string inEffect;
    };
    const std::vector<Case> cases = {
        {"a newcomer with only Spanish", {}, {"es", "fr"}, "es"},
        {"a newcomer with Chinese among others", {}, {"es", "zh-Hans"}, "zh-Hans"},
        {"a newcomer with no pair at all", {}, {}, "zh-Hans"},
        {"a stored choice without a pair", {{"translationTargetLanguage", "ja"}}, {"es"}, "ja"},
        {"a stored Chinese without a pair", {{"translationTargetLanguage", "zh-Hans"}}, {"es"}, "zh-Hans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = load(c.stored);
        int announced = 0;
        auto observed = s.translationTargetLanguage.publisher().subscribe([&announced](const std::string&) {
            ++announced;
        });
        // Forgets a value that subscribing itself may have delivered, so that the count covers
        // just the answer about installed pairs.
        announced = 0;
        s.installedTranslationTargetsFound(c.installed);
        EXPECT_EQ(s.translationTargetLanguage.get(), c.inEffect);
        // One announcement is due when the default really moves: a newcomer with es and fr goes
        // from zh-Hans to es. With zh-Hans installed, or no pair at all, the value is unchanged
        // and subscribers hear nothing.
        EXPECT_EQ(announced, c.stored.empty() && c.inEffect != "zh-Hans" ? 1 : 0);
        // The default in effect is never written: a pair installed later still takes over.
        EXPECT_TRUE(writesTo("translationTargetLanguage").empty());
        EXPECT_EQ(s.translationTargetChosen(), !c.stored.empty());
    }
    // Once chosen, a later answer leaves the choice alone.
    auto& s = load();
    // An assignment counts as the person's choice just as a stored value does, so the answer with
    // es alone cannot replace fr.
    s.translationTargetLanguage = "fr";
    s.installedTranslationTargetsFound({"es"});
    EXPECT_EQ(s.translationTargetLanguage.get(), "fr");
}

// A profile sets the target to zh-Hans unless the translator has answered, zh-Hans is not among
// its pairs and the current target is. In that one case the current target stays.
TEST_F(AppSettingsPresetsTests, APresetKeepsAWorkingTargetWhenChineseHasNoPair) {
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> installed;
        std::string before;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"Spanish works, Chinese has no pair", std::vector<std::string>{"es"}, "es", "es"},
        {"Chinese works", std::vector<std::string>{"es", "zh-Hans"}, "es", "zh-Hans"},
        {"neither works", std::vector<std::string>{"fr"}, "ja", "zh-Hans"},
        {"the translator has not answered", std::nullopt, "es", "zh-Hans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = load({{"translationTargetLanguage", c.before}});
        // An unset list means that no answer has come yet, which differs from an answer without
        // Chinese: with no answer the profile goes ahead and sets zh-Hans.
        if (c.installed) s.installedTranslationTargetsFound(*c.installed);
        defaults->clearWrites();
        s.applyLowLatencyProfile();
        EXPECT_EQ(s.translationTargetLanguage.get(), c.after);
        // One write is expected even where es stays es, since the profile assigns the target it
        // settles on in either case.
        EXPECT_EQ(writesTo("translationTargetLanguage"), (std::vector<DefaultsValue>{DefaultsValue(c.after)}));
    }
}

}  // namespace
}  // namespace lumenvale
