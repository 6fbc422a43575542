/*
 * Checks what assigning a setting sets off: listeners are told first, then the value is stored as
 * given and written to the defaults, and some settings go on to update the log level, older
 * fields, windows or the preheater. Each test starts from freshly loaded settings with an emptied
 * write journal, so it can compare the whole list of writes, in order, with what its own
 * assignments caused. Correction of bad values shows up only when the written values are fed into
 * a second load.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Preferences/AppSettings.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"

namespace lumenvale {
namespace {

using Write = InMemoryDefaultsStore::Write;

class AppSettingsWriteBackTests : public AppSettingsFixture {
protected:
    void SetUp() override {
        load();
        // Emptied after loading, so that nothing recorded during the load can upset the exact
        // write lists compared in the tests.
        defaults->clearWrites();
    }
};

TEST_F(AppSettingsWriteBackTests, AnnouncesBeforeStoringThenWritesBack) {
    auto& s = *settings;
    std::vector<std::string> order;
    // Both listeners read the setting while it is being changed, so the recorded text shows which
    // value a listener can still see at that moment.
    const Subscription willChange =
        s.objectWillChange().connect([&] { order.push_back("willChange:" + std::to_string(s.smoothPaceMS.get())); });
    const Subscription published = s.smoothPaceMS.publisher().subscribe([&](const std::int64_t& emitted) {
        order.push_back("emitted:" + std::to_string(emitted) + " stored:" + std::to_string(s.smoothPaceMS.get()) +
                        " written:" + std::to_string(defaults->writes().size()));
    });
    s.smoothPaceMS = 90;
    // The new value 90 is emitted while get() still returns 150 and nothing is written. There is
    // no entry for 150 being emitted, so subscribing does not replay the current value.
    EXPECT_EQ(order, (std::vector<std::string>{"willChange:150", "emitted:90 stored:150 written:0"}));
    EXPECT_EQ(s.smoothPaceMS.get(), 90);
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"smoothPaceMS", 90}}));
}

TEST_F(AppSettingsWriteBackTests, StoresEveryKindInItsOwnFormWithoutValidating) {
    auto& s = *settings;
    s.freezeStableSeconds = 2.0;
    s.subtitleBottomPadding = 500;
    s.translationBackend = "DeepL";
    s.highlightColorHex = 0xFF0000;
    s.shortcutCopyModifiers = 0x120000;
    s.shortcutCopyKeyCode = 65535;
    s.recogniserDiagnosticsMode = RecogniserDiagnosticsMode::fullRaw;
    s.launcherClickTogglesRecord = true;
    // Enums are written as their text, and two keys differ from their field names:
    // recogniserDiagnosticsMode goes to appleAnalyzerDiagnosticsMode and
    // launcherClickTogglesRecord to dockClickTogglesRecord. Settings already stored under these
    // keys would no longer be found if the keys were renamed to match.
    const std::vector<Write> expected = {
        {"freezeStableSeconds", 2.0},
        {"subtitleBottomPadding", 500},
        {"translationBackend", "DeepL"},
        {"highlightColorHex", 0xFF0000},
        {"shortcutCopyModifiers", 0x120000},
        {"shortcutCopyKeyCode", 65535},
        {"appleAnalyzerDiagnosticsMode", "fullRaw"},
        {"dockClickTogglesRecord", true},
    };
    EXPECT_EQ(defaults->writes(), expected);
    EXPECT_EQ(s.subtitleBottomPadding.get(), 500);

    // The next start clamps and normalises what this one stored as given.
    SeededDefaults stored;
    // A later write to the same key replaces the earlier one, which leaves the last value for the
    // next start.
    for (const auto& [key, value] : defaults->writes()) stored.insert_or_assign(key, value);
    auto& next = load(std::move(stored));
    // The padding is clamped from 500 to 300, whereas the backend text and the colour are replaced
    // outright. The 2.0 seconds come back unchanged.
    EXPECT_EQ(next.subtitleBottomPadding.get(), 300);
    EXPECT_EQ(next.translationBackend.get(), "苹果");
    EXPECT_EQ(next.highlightColorHex.get(), 0x21BB54u);
    EXPECT_DOUBLE_EQ(next.freezeStableSeconds.get(), 2.0);
}

TEST_F(AppSettingsWriteBackTests, AssigningTheSameValueStillAnnouncesWritesAndApplies) {
    auto& s = *settings;
    auto& subtitle = windowSystem.addWindow("实时字幕", false);
    int announced = 0;
    const Subscription willChange = s.objectWillChange().connect([&] { ++announced; });
    s.keepOnTop = true;
    // The repeat is not filtered out: two assignments give two announcements and two identical
    // writes.
    s.keepOnTop = true;
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"keepOnTop", true}, {"keepOnTop", true}}));
    EXPECT_EQ(subtitle.level, WindowSystem::Level::floating);
}

TEST_F(AppSettingsWriteBackTests, DiagnosticsLevelSetsTheLogLevelAndKeepsLegacyFieldsInStep) {
    auto& s = *settings;
    s.diagnosticsLevel = DiagnosticsLevel::off;
    EXPECT_EQ(LumenvaleLog::currentLevel(), DiagnosticsLevel::off);
    // At core both legacy fields already match off.
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"diagnosticsLevel", "off"}}));

    defaults->clearWrites();
    // The level is written first, then each legacy field whose value changes. Going from off to
    // trace changes both, the switch to true and the mode to fullRaw.
    s.diagnosticsLevel = DiagnosticsLevel::trace;
    EXPECT_EQ(LumenvaleLog::currentLevel(), DiagnosticsLevel::trace);
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"diagnosticsLevel", "trace"},
                                                      {"sessionDiagnosticsEnabled", true},
                                                      {"appleAnalyzerDiagnosticsMode", "fullRaw"}}));

    defaults->clearWrites();
    // The session switch is already true from trace, so only the mode is written, going from
    // fullRaw to summary.
    s.diagnosticsLevel = DiagnosticsLevel::verbose;
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"diagnosticsLevel", "verbose"},
                                                      {"appleAnalyzerDiagnosticsMode", "summary"}}));

    // Standard is just the starting point, so its own writes are cleared. The step down to core
    // then has to reset both legacy fields.
    s.diagnosticsLevel = DiagnosticsLevel::standard;
    defaults->clearWrites();
    s.diagnosticsLevel = DiagnosticsLevel::core;
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"diagnosticsLevel", "core"},
                                                      {"sessionDiagnosticsEnabled", false},
                                                      {"appleAnalyzerDiagnosticsMode", "off"}}));

    // A direct assignment of a legacy field writes only that field; the level's next change brings it back.
    defaults->clearWrites();
    s.sessionDiagnosticsEnabled = true;
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"sessionDiagnosticsEnabled", true}}));
    EXPECT_EQ(s.diagnosticsLevel.get(), DiagnosticsLevel::core);
    // The level is already core, yet assigning it again still runs the synchronisation and puts
    // the switch back to false.
    s.diagnosticsLevel = DiagnosticsLevel::core;
    EXPECT_FALSE(s.sessionDiagnosticsEnabled.get());
}

TEST_F(AppSettingsWriteBackTests, LayoutModeKeepsTheLegacyBooleanInStep) {
    auto& s = *settings;
    // The mode is written before the boolean derived from it, which is true for lyrics and false
    // for bilingualCompare.
    s.subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    s.subtitleLayoutMode = SubtitleLayoutMode::bilingualCompare;
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"subtitleLayoutMode", "lyrics"},
                                                      {"subtitleLyricsLayout", true},
                                                      {"subtitleLayoutMode", "bilingualCompare"},
                                                      {"subtitleLyricsLayout", false}}));
}

TEST_F(AppSettingsWriteBackTests, PlaybackDiagnosticsSwitchLogsAnImportantEvent) {
    auto& s = *settings;
    s.historyPlaybackDiagnosticsEnabled = true;
    // An assertion rather than an expectation, because the lines below index events[0].
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "history.playbackDiagnostics.settingChanged");
    EXPECT_TRUE(events[0].important);
    EXPECT_EQ(events[0].fields, (nlohmann::json{{"enabled", true}, {"diagnosticsLevel", "core"}}));
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"historyPlaybackDiagnosticsEnabled", true}}));
}

TEST_F(AppSettingsWriteBackTests, RecognitionOptionIsWrittenAsGivenAndPreheated) {
    auto& s = *settings;
    s.selectedRecognitionOptionID = "whisper-large";
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"selectedRecognitionOptionID", "whisper-large"}}));
    EXPECT_EQ(preheater.calls, 1);

    // The unknown identifier is replaced here, not at the assignment, and the replacement is
    // preheated in its turn.
    s.validateRecognitionSelection();
    EXPECT_EQ(s.selectedRecognitionOptionID.get(), "apple-analyzer-en");
    EXPECT_EQ(preheater.calls, 2);

    int announced = 0;
    const Subscription willChange = s.objectWillChange().connect([&] { ++announced; });
    // A valid selection must not be assigned again, since even an equal value would announce and
    // preheat once more.
    s.validateRecognitionSelection();
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(preheater.calls, 2);
}

}  // namespace
}  // namespace lumenvale
