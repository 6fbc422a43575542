/*
 * Compares the JSON snapshots that describe a run's audio source, capture settings, internal tools
 * and translation with the expected fields. The settings and the window system come from the
 * shared recorder fixture; tests change them and then ask for a snapshot. Field counts are checked
 * next to single values, so that a field added or dropped is noticed even if no line here names
 * it.
 */
#include "Tests/App/Diagnostics/RecorderTestSupport.hpp"

namespace lumenvale {
namespace {

using DiagnosticsRunContextSnapshotsTests = RecorderFixture;

TEST_F(DiagnosticsRunContextSnapshotsTests, AudioSourceShapes) {
    using nlohmann::json;
    struct Case {
        AudioSource source;
        std::optional<std::string> name;
        json expected;
    };
    // Whole objects are compared, so a missing or extra key fails too. The device ID is a number
    // for a chosen microphone, the text "default" when none is chosen, and for system audio the
    // key is absent altogether.
    const std::vector<Case> cases = {
        {AudioSource::microphone(3), std::nullopt,
         {{"kind", "microphone"}, {"displayName", "麦克风"}, {"usesSystemAudio", false},
          {"usesMicrophoneSource", true}, {"deviceID", 3}}},
        {AudioSource::microphone(), std::nullopt,
         {{"kind", "microphone"}, {"displayName", "系统默认麦克风"}, {"usesSystemAudio", false},
          {"usesMicrophoneSource", true}, {"deviceID", "default"}}},
        {AudioSource::systemAudio(), "Speakers",
         {{"kind", "systemAudio"}, {"displayName", "Speakers"}, {"usesSystemAudio", true},
          {"usesMicrophoneSource", false}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiagnosticsRunContext::audioSourceSnapshot(c.source, c.name), c.expected) << c.expected.dump();
    }
}

TEST_F(DiagnosticsRunContextSnapshotsTests, CaptureSnapshotFollowsTheAutoStopAndTheSource) {
    // A source name without a source: the seven fields include nothing for it. The second snapshot
    // below has a source and ten fields.
    const auto off = DiagnosticsRunContext::captureSnapshot(
        *settings, LiveAudioInactivityAutoStopConfiguration::forMinutes(0), std::nullopt, "ignored");
    EXPECT_EQ(off.size(), 7u);
    EXPECT_EQ(off["audioInactivityAutoStopEnabled"], false);
    EXPECT_EQ(off["audioInactivityAutoStopMinutes"], 0);
    EXPECT_EQ(off["audioInactivityAutoStopSeconds"], 0.0);
    EXPECT_EQ(off["audioInactivityActiveLevelThreshold"], 0.01);

    const auto ten = DiagnosticsRunContext::captureSnapshot(
        *settings, LiveAudioInactivityAutoStopConfiguration::forMinutes(10), AudioSource::systemAudio(), std::nullopt);
    EXPECT_EQ(ten.size(), 10u);
    // Ten minutes at 60 seconds each.
    EXPECT_EQ(ten["audioInactivityAutoStopSeconds"], 600.0);
    EXPECT_EQ(ten["audioSourceKind"], "systemAudio");
    // No name was passed in, so the source's standard label is used.
    EXPECT_EQ(ten["audioSourceName"], "系统声音");
}

TEST_F(DiagnosticsRunContextSnapshotsTests, InternalToolsReadTheWindowListAndTranslationTheSettings) {
    // With no windows at all, the visibility fields are present and false instead of being left
    // out.
    auto noWindows = DiagnosticsRunContext::internalToolsSnapshot(
        DiagnosticsRunContext::windowVisibilityLookup(windowSystem));
    EXPECT_EQ(noWindows["debugWindowVisible"], false);
    EXPECT_EQ(noWindows["arenaWindowVisible"], false);
    EXPECT_EQ(noWindows.size(), 6u);
    windowSystem.addWindow("调试面板", false);
    windowSystem.addWindow("调试面板", true);  // only the first one counts
    windowSystem.addWindow("竞技场", true);
    const auto tools = DiagnosticsRunContext::internalToolsSnapshot(
        DiagnosticsRunContext::windowVisibilityLookup(windowSystem));
    // The first window with this title is hidden, so the visible one added after it must not
    // change the answer.
    EXPECT_EQ(tools["debugWindowVisible"], false);
    EXPECT_EQ(tools["arenaWindowVisible"], true);

    settings->translationTargetLanguage = "en";
    const auto translation = DiagnosticsRunContext::translationSnapshot(*settings);
    EXPECT_EQ(translation.size(), 8u);
    EXPECT_EQ(translation["sameLanguagePassthrough"], true);
    EXPECT_EQ(translation["defaultSourceLanguage"], "en");
}

}  // namespace
}  // namespace lumenvale
