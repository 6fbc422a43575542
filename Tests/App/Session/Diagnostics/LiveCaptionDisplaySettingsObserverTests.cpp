#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "App/Diagnostics/RunSettingsSnapshot.hpp"
#include "App/Session/Diagnostics/LiveCaptionDisplaySettingsObserver.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"

namespace lumenvale {
namespace {

class LiveCaptionDisplaySettingsObserverTests : public AppSettingsFixture {};

// Each declared option is assigned in turn, away from its default: the observer passes it on, with its new value,
// and the display snapshot of a run changes exactly when the option's declaration names the caption display log.
TEST_F(LiveCaptionDisplaySettingsObserverTests, PassesOnAndSnapshotsExactlyTheOptionsDeclaredForTheDisplayLog) {
    InMemoryDefaultsStore awayDefaults(everyOptionAwayFromDefault());
    AppSettings away({awayDefaults, windowSystem, loginItem, preheater, {}});
    for (std::size_t i = 0; i < away.options().size(); ++i) {
        load();
        std::vector<std::pair<std::string, DiagnosticsFieldValue>> calls;
        LiveCaptionDisplaySettingsObserver observer(
            *settings,
            [&](const std::string& name, const DiagnosticsFieldValue& value) { calls.emplace_back(name, value); });
        AppSettings::OptionSlot& option = *settings->options()[i];
        SCOPED_TRACE(std::string(option.key()));
        const auto snapshotBefore = RunSettingsSnapshot::displaySnapshotFields(*settings);
        if (!assignOptionFrom(option, *away.options()[i])) continue;  // read-only
        const bool declared = option.readBy(OptionReader::captionDisplayLog);
        EXPECT_EQ(RunSettingsSnapshot::displaySnapshotFields(*settings) != snapshotBefore, declared);
        if (!declared) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, option.key());
        EXPECT_EQ(calls[0].second, RunSettingsSnapshot::fieldValue(away.options()[i]->writtenForm()));
    }
}

// The value passed on keeps the option's kind: a layout mode as its raw text, a size as an integer, a pause as a
// double.
TEST_F(LiveCaptionDisplaySettingsObserverTests, PassesTheNewValueInItsOwnKind) {
    load();
    std::vector<std::pair<std::string, DiagnosticsFieldValue>> calls;
    LiveCaptionDisplaySettingsObserver observer(
        *settings,
        [&](const std::string& name, const DiagnosticsFieldValue& value) { calls.emplace_back(name, value); });
    settings->subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    settings->sourceFontSize = 31;
    settings->softCaptionStableSeconds = 0.55;
    settings->highlightChanges = false;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].second, DiagnosticsFieldValue("lyrics"));
    EXPECT_EQ(calls[1].second, DiagnosticsFieldValue(std::int64_t{31}));
    EXPECT_EQ(calls[2].second, DiagnosticsFieldValue(0.55));
    EXPECT_EQ(calls[3].second, DiagnosticsFieldValue(false));
}

// A change record carries the layout modes, whether translation is on and the eleven other observed settings; the
// start snapshot adds the window's segment limit.
TEST_F(LiveCaptionDisplaySettingsObserverTests, TheRecordAndTheStartSnapshotNameEveryDisplaySetting) {
    load();
    const std::set<std::string> recordKeys = {"configuredLayoutMode",
                                              "effectiveLayoutMode",
                                              "translationEnabled",
                                              "translationBackend",
                                              "translationTargetLanguage",
                                              "swapCaptionOrder",
                                              "smoothStreaming",
                                              "smoothPaceMS",
                                              "sourceFontSize",
                                              "translationFontSize",
                                              "bgOpacity",
                                              "highlightChanges",
                                              "softCaptionEnabled",
                                              "softCaptionStableSeconds"};
    const auto keysOf = [](const DiagnosticsFieldMap& fields) {
        std::set<std::string> keys;
        for (const auto& [key, value] : fields) keys.insert(key);
        return keys;
    };
    EXPECT_EQ(keysOf(RunSettingsSnapshot::displayRecordFields(*settings)), recordKeys);
    auto snapshotKeys = recordKeys;
    snapshotKeys.insert("liveSubtitleWindowMaxSegments");
    EXPECT_EQ(keysOf(RunSettingsSnapshot::displaySnapshotFields(*settings)), snapshotKeys);
}

}  // namespace
}  // namespace lumenvale
