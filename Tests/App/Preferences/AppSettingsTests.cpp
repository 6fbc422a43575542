/*
 * Checks what loading makes of stored settings: defaults for absent values, repairs that are
 * written back, clamps that are not, and migration from older keys. Tests seed a store, call load
 * and compare the loaded options with the write log, where the order and number of writes are part
 * of the contract. The diagnostics level, the session flag and the recogniser mode depend on each
 * other, so they are checked together. The last tests go through a real file to show that values
 * survive a restart and that loading leaves a current file's content unchanged.
 */
#include "App/Preferences/AppSettings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <limits>
#include <utility>

#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Platform/System/JsonDefaultsStore.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using Write = InMemoryDefaultsStore::Write;
using Settings = AppSettings;

// Does not load in advance: each test chooses its own seeds and reads the writes of that very
// load.
class AppSettingsTests : public AppSettingsFixture {};

// Two keys appear twice. The mode is first repaired to summary; the level is then derived as core,
// whose setter turns the mode off. The level itself is written once when derived and once more
// through the setter. Options that merely fall back to a default, such as keepOnTop, are not
// written at all.
TEST_F(AppSettingsTests, FirstLoadOnEmptyDefaultsWritesExactlyTheRepairedKeys) {
    auto& s = load();
    const std::vector<Write> expected = {
        {"audioInactivityAutoStopMinutes", 1},
        {"appleAnalyzerDiagnosticsMode", "summary"},
        {"subtitleLayoutMode", "bilingualCompare"},
        {"shortcutToggleWindowModifiers", 1048576},
        {"shortcutToggleWindowKeyCode", 13},
        {"shortcutToggleRecordModifiers", 0},
        {"shortcutToggleRecordKeyCode", 49},
        {"diagnosticsLevel", "core"},
        {"appleAnalyzerDiagnosticsMode", "off"},
        {"diagnosticsLevel", "core"},
    };
    EXPECT_EQ(defaults->writes(), expected);
    // Loading also sets the level of the process-wide log, not just the option.
    EXPECT_EQ(LumenvaleLog::currentLevel(), DiagnosticsLevel::core);

    EXPECT_TRUE(s.launchAtLogin.get());
    EXPECT_TRUE(s.showTaskbarIcon.get());
    EXPECT_FALSE(s.screenCaptureProtected.get());
    EXPECT_TRUE(s.keepOnTop.get());
    EXPECT_EQ(s.smoothPaceMS.get(), 150);
    EXPECT_EQ(s.translationBackend.get(), "苹果");
    EXPECT_EQ(s.translationTargetLanguage.get(), "zh-Hans");
    EXPECT_DOUBLE_EQ(s.freezeStableSeconds.get(), 0.6);
    EXPECT_DOUBLE_EQ(s.softCaptionStableSeconds.get(), 0.3);
    EXPECT_EQ(s.diagnosticsLevel.get(), DiagnosticsLevel::core);
    EXPECT_FALSE(s.sessionDiagnosticsEnabled.get());
    EXPECT_EQ(s.recogniserDiagnosticsMode.get(), RecogniserDiagnosticsMode::off);
    EXPECT_EQ(s.subtitleLayoutMode.get(), SubtitleLayoutMode::bilingualCompare);
    EXPECT_EQ(s.highlightColorHex.get(), 0x21BB54u);
    EXPECT_EQ(s.sourceFontSize.get(), 24);
    EXPECT_EQ(s.translationFontSize.get(), 20);
    EXPECT_EQ(s.sourceFontColorHex.get(), 0xF2F2F4u);
    EXPECT_EQ(s.bgColorHex.get(), 0u);
    EXPECT_EQ(s.bgOpacity.get(), 100);
    EXPECT_EQ(s.screenshotIntervalMs.get(), 50);
    EXPECT_EQ(s.selectedRecognitionOptionID.get(), "apple-analyzer-en");
    EXPECT_EQ(s.shortcutCopyOriginalModifiers.get(), 0x180000u);
    EXPECT_EQ(s.shortcutSwapLayoutKeyCode.get(), 15);
    // Loading runs no platform effect and no preheating.
    EXPECT_TRUE(windowSystem.activationPolicies.empty());
    EXPECT_TRUE(loginItem.calls.empty());
    EXPECT_EQ(preheater.calls, 0);
}

TEST_F(AppSettingsTests, SecondLoadOfWhatTheFirstWroteOnlyRewritesTheLevel) {
    load();
    SeededDefaults stored;
    // For a key written twice the last value wins, as it would in a store: the mode ends as off,
    // not summary. Without that, the second load would start from a state the first one did not
    // leave behind.
    for (const auto& [key, value] : defaults->writes()) stored.insert_or_assign(key, value);
    load(std::move(stored));
    // A stored level still goes through its setter, which writes it back.
    EXPECT_EQ(defaults->writes(), (std::vector<Write>{{"diagnosticsLevel", "core"}}));
}

// One stored value (or a few) and what the load makes of it: the loaded value and the writes under one key.
struct LoadCase {
    // Shown through SCOPED_TRACE, so a failure in the shared loop names its row.
    const char* name;
    // Seeds the whole store, so a row may give several keys that influence each other.
    SeededDefaults stored;
    // Writes under other keys are ignored, since a load of nearly empty defaults repairs several
    // of its own.
    const char* key;
    // The exact sequence expected under key. An empty list demands that the stored value stays
    // untouched even where the loaded value differs.
    std::vector<DefaultsValue> writes;
    // The signature passes const settings, so the auto& parameter of the lambdas deduces a const
    // type and a check cannot assign an option.
    std::function<void(const AppSettings&)> check;
};

TEST_F(AppSettingsTests, LoadRulesPerStoredValue) {
    const std::uint64_t command = Settings::commandModifier;
    // Separates two treatments of a bad value. Repairs are written back: minutes 7 becomes 1 in
    // the store too. Clamps and type mismatches affect the loaded value alone: padding 500 loads
    // as 300 and text under keepOnTop loads as true, but neither causes a write. For highlights, a
    // dominant red such as 0x803020 is repaired to the default, while grey and magenta, where red
    // does not stand out alone, are kept. Whole doubles such as 200.0 count as integers; 2.5 does
    // not.
    const LoadCase cases[] = {
        {"minutes 7 is not a slider value", {{"audioInactivityAutoStopMinutes", 7}}, "audioInactivityAutoStopMinutes",
         {1}, [](auto& s) { EXPECT_EQ(s.audioInactivityAutoStopMinutes.get(), 1); }},
        {"negative minutes", {{"audioInactivityAutoStopMinutes", -5}}, "audioInactivityAutoStopMinutes", {1},
         [](auto& s) { EXPECT_EQ(s.audioInactivityAutoStopMinutes.get(), 1); }},
        {"minutes as text", {{"audioInactivityAutoStopMinutes", "5"}}, "audioInactivityAutoStopMinutes", {1},
         [](auto& s) { EXPECT_EQ(s.audioInactivityAutoStopMinutes.get(), 1); }},
        {"minutes 15 kept", {{"audioInactivityAutoStopMinutes", 15}}, "audioInactivityAutoStopMinutes", {},
         [](auto& s) { EXPECT_EQ(s.audioInactivityAutoStopMinutes.get(), 15); }},
        {"backend Apple", {{"translationBackend", "Apple"}}, "translationBackend", {"苹果"},
         [](auto& s) { EXPECT_EQ(s.translationBackend.get(), "苹果"); }},
        {"backend Off", {{"translationBackend", "Off"}}, "translationBackend", {"关闭"},
         [](auto& s) { EXPECT_EQ(s.translationBackend.get(), "关闭"); }},
        {"backend unknown", {{"translationBackend", "DeepL"}}, "translationBackend", {"苹果"},
         [](auto& s) { EXPECT_EQ(s.translationBackend.get(), "苹果"); }},
        {"backend canonical", {{"translationBackend", "关闭"}}, "translationBackend", {},
         [](auto& s) { EXPECT_EQ(s.translationBackend.get(), "关闭"); }},
        {"backend stored as a number", {{"translationBackend", 3}}, "translationBackend", {},
         [](auto& s) { EXPECT_EQ(s.translationBackend.get(), "苹果"); }},
        {"target en", {{"translationTargetLanguage", "en"}}, "translationTargetLanguage", {"zh-Hans"},
         [](auto& s) { EXPECT_EQ(s.translationTargetLanguage.get(), "zh-Hans"); }},
        {"target ja", {{"translationTargetLanguage", "ja"}}, "translationTargetLanguage", {},
         [](auto& s) { EXPECT_EQ(s.translationTargetLanguage.get(), "ja"); }},
        {"red highlight", {{"highlightColorHex", 0xFF0000}}, "highlightColorHex", {2210644},
         [](auto& s) { EXPECT_EQ(s.highlightColorHex.get(), 0x21BB54u); }},
        {"dark red highlight", {{"highlightColorHex", 0x803020}}, "highlightColorHex", {2210644},
         [](auto& s) { EXPECT_EQ(s.highlightColorHex.get(), 0x21BB54u); }},
        {"green highlight", {{"highlightColorHex", 0x00FF00}}, "highlightColorHex", {},
         [](auto& s) { EXPECT_EQ(s.highlightColorHex.get(), 0x00FF00u); }},
        {"grey highlight", {{"highlightColorHex", 0x808080}}, "highlightColorHex", {},
         [](auto& s) { EXPECT_EQ(s.highlightColorHex.get(), 0x808080u); }},
        {"magenta highlight", {{"highlightColorHex", 0xFF00FF}}, "highlightColorHex", {},
         [](auto& s) { EXPECT_EQ(s.highlightColorHex.get(), 0xFF00FFu); }},
        {"top byte set, green dominant", {{"highlightColorHex", std::int64_t{0xFF00FF00}}}, "highlightColorHex", {},
         [](auto& s) { EXPECT_EQ(s.highlightColorHex.get(), 0xFF00FF00u); }},
        {"highlight far above 32 bits", {{"highlightColorHex", std::int64_t{0x1FFFFFFFF}}}, "highlightColorHex", {},
         [](auto& s) { EXPECT_EQ(s.highlightColorHex.get(), 0x21BB54u); }},
        {"negative background colour", {{"bgColorHex", -1}}, "bgColorHex", {},
         [](auto& s) { EXPECT_EQ(s.bgColorHex.get(), 0u); }},
        {"padding 500", {{"subtitleBottomPadding", 500}}, "subtitleBottomPadding", {},
         [](auto& s) { EXPECT_EQ(s.subtitleBottomPadding.get(), 300); }},
        {"padding 5", {{"subtitleBottomPadding", 5}}, "subtitleBottomPadding", {},
         [](auto& s) { EXPECT_EQ(s.subtitleBottomPadding.get(), 20); }},
        {"review 0", {{"subtitleReviewAutoReturnSeconds", 0}}, "subtitleReviewAutoReturnSeconds", {},
         [](auto& s) { EXPECT_EQ(s.subtitleReviewAutoReturnSeconds.get(), 1); }},
        {"review 120", {{"subtitleReviewAutoReturnSeconds", 120}}, "subtitleReviewAutoReturnSeconds", {},
         [](auto& s) { EXPECT_EQ(s.subtitleReviewAutoReturnSeconds.get(), 60); }},
        {"legacy lyrics layout", {{"subtitleLyricsLayout", true}}, "subtitleLayoutMode", {"lyrics"},
         [](auto& s) { EXPECT_EQ(s.subtitleLayoutMode.get(), SubtitleLayoutMode::lyrics); }},
        {"layout in the wrong case", {{"subtitleLayoutMode", "Lyrics"}}, "subtitleLayoutMode", {"bilingualCompare"},
         [](auto& s) { EXPECT_EQ(s.subtitleLayoutMode.get(), SubtitleLayoutMode::bilingualCompare); }},
        {"stored layout wins over legacy", {{"subtitleLayoutMode", "lyrics"}, {"subtitleLyricsLayout", false}},
         "subtitleLayoutMode", {}, [](auto& s) { EXPECT_EQ(s.subtitleLayoutMode.get(), SubtitleLayoutMode::lyrics); }},
        {"legacy font size 30", {{"fontSize", 30}}, "translationFontSize", {},
         [](auto& s) {
             EXPECT_EQ(s.sourceFontSize.get(), 30);
             // The single older size feeds both rows, with the translation smaller: 30 gives 25.
             // The next row shows a lower bound at work, as 10 stays 10 for both.
             EXPECT_EQ(s.translationFontSize.get(), 25);
         }},
        {"legacy font size 10", {{"fontSize", 10}}, "translationFontSize", {},
         [](auto& s) {
             EXPECT_EQ(s.sourceFontSize.get(), 10);
             EXPECT_EQ(s.translationFontSize.get(), 10);
         }},
        {"stored translation size wins", {{"fontSize", 30}, {"translationFontSize", 18}}, "translationFontSize", {},
         [](auto& s) {
             EXPECT_EQ(s.sourceFontSize.get(), 30);
             // The older key fills in just for the size that has no stored value: the source takes
             // 30, the translation keeps its own 18.
             EXPECT_EQ(s.translationFontSize.get(), 18);
         }},
        {"legacy font colour", {{"fontColorHex", 0x112233}}, "sourceFontColorHex", {},
         [](auto& s) {
             EXPECT_EQ(s.sourceFontColorHex.get(), 0x112233u);
             // The older colour is carried over to the source text alone; the translation keeps
             // its default colour.
             EXPECT_EQ(s.translationFontColorHex.get(), 0xF2F2F4u);
         }},
        {"unknown recognition option", {{"selectedRecognitionOptionID", "whisper"}}, "selectedRecognitionOptionID",
         {}, [](auto& s) { EXPECT_EQ(s.selectedRecognitionOptionID.get(), "apple-analyzer-en"); }},
        {"toggle window without key", {{"shortcutToggleWindowKeyCode", 65535}}, "shortcutToggleWindowKeyCode", {13},
         [=](auto& s) {
             // Code 65535 means no key. Toggling the window may not be without one, so 13 with
             // Command is restored, whereas the pin shortcut further down keeps 65535.
             EXPECT_EQ(s.shortcutToggleWindowKeyCode.get(), 13);
             EXPECT_EQ(s.shortcutToggleWindowModifiers.get(), command);
         }},
        {"toggle window key 17 without modifiers", {{"shortcutToggleWindowKeyCode", 17}},
         "shortcutToggleWindowModifiers", {1048576},
         [=](auto& s) {
             // The chosen key stays and just the modifiers are filled in, so a missing modifier
             // entry does not cost the person their key.
             EXPECT_EQ(s.shortcutToggleWindowKeyCode.get(), 17);
             EXPECT_EQ(s.shortcutToggleWindowModifiers.get(), command);
         }},
        {"toggle record on return", {{"shortcutToggleRecordKeyCode", 36}}, "shortcutToggleRecordKeyCode", {49},
         [](auto& s) { EXPECT_EQ(s.shortcutToggleRecordKeyCode.get(), 49); }},
        {"toggle record already space", {{"shortcutToggleRecordKeyCode", 49}, {"shortcutToggleRecordModifiers", 0}},
         "shortcutToggleRecordKeyCode", {}, [](auto& s) { EXPECT_EQ(s.shortcutToggleRecordKeyCode.get(), 49); }},
        {"clear with shift", {{"shortcutClearModifiers", std::int64_t{0x120000}}, {"shortcutClearKeyCode", 2}},
         "shortcutClearModifiers", {1048576},
         [=](auto& s) {
             // The modifiers of a shortcut are fixed, so Shift is dropped and written back as
             // plain Command, while key code 2 is free to choose and stays.
             EXPECT_EQ(s.shortcutClearModifiers.get(), command);
             EXPECT_EQ(s.shortcutClearKeyCode.get(), 2);
         }},
        {"key code out of range", {{"shortcutPinKeyCode", 70000}}, "shortcutPinKeyCode", {},
         [](auto& s) { EXPECT_EQ(s.shortcutPinKeyCode.get(), 35); }},
        {"no key kept", {{"shortcutPinKeyCode", 65535}}, "shortcutPinKeyCode", {},
         [](auto& s) { EXPECT_EQ(s.shortcutPinKeyCode.get(), 65535); }},
        {"text is not a Boolean", {{"keepOnTop", "false"}}, "keepOnTop", {},
         [](auto& s) { EXPECT_TRUE(s.keepOnTop.get()); }},
        {"0 is a Boolean", {{"keepOnTop", 0}}, "keepOnTop", {}, [](auto& s) { EXPECT_FALSE(s.keepOnTop.get()); }},
        {"2 is not a Boolean", {{"keepOnTop", 2}}, "keepOnTop", {}, [](auto& s) { EXPECT_TRUE(s.keepOnTop.get()); }},
        {"2.5 is not an integer", {{"smoothPaceMS", 2.5}}, "smoothPaceMS", {},
         [](auto& s) { EXPECT_EQ(s.smoothPaceMS.get(), 150); }},
        {"200.0 is an integer", {{"smoothPaceMS", 200.0}}, "smoothPaceMS", {},
         [](auto& s) { EXPECT_EQ(s.smoothPaceMS.get(), 200); }},
        {"integer seconds are a double", {{"freezeStableSeconds", 1}}, "freezeStableSeconds", {},
         [](auto& s) { EXPECT_DOUBLE_EQ(s.freezeStableSeconds.get(), 1.0); }},
        {"unknown analyser mode", {{"appleAnalyzerDiagnosticsMode", "FullRaw"}, {"diagnosticsLevel", "core"}},
         "appleAnalyzerDiagnosticsMode", {"summary", "off"},
         [](auto& s) { EXPECT_EQ(s.recogniserDiagnosticsMode.get(), RecogniserDiagnosticsMode::off); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh store and fresh settings, so repairs from one row cannot leak into
        // the next.
        const auto& s = load(c.stored);
        // Compares the full sequence, so a value that is repaired twice or written back needlessly
        // fails as well.
        EXPECT_EQ(writesTo(c.key), c.writes);
        c.check(s);
    }
}

// A recognised stored level decides and overrides the older fields: verbose turns a stored false
// session flag to true. An unknown or mistyped level, such as Trace with a capital or the number
// 4, is derived instead: session on with fullRaw gives trace, with summary gives standard, and
// otherwise core. The level then sets both older fields, so session on with mode off ends as core
// with the session flag false.
TEST_F(AppSettingsTests, DiagnosticsLevelIsStoredOrDerivedFromTheLegacyFields) {
    struct Case {
        SeededDefaults stored;
        DiagnosticsLevel level;
        bool sessionDiagnostics;
        // The mode after synchronisation, not the one stored: core and off give off, standard and
        // verbose give summary, trace gives fullRaw.
        RecogniserDiagnosticsMode mode;
    };
    const Case cases[] = {
        {{{"sessionDiagnosticsEnabled", true}, {"appleAnalyzerDiagnosticsMode", "fullRaw"}},
         DiagnosticsLevel::trace, true, RecogniserDiagnosticsMode::fullRaw},
        {{{"sessionDiagnosticsEnabled", true}, {"appleAnalyzerDiagnosticsMode", "summary"}},
         DiagnosticsLevel::standard, true, RecogniserDiagnosticsMode::summary},
        {{{"sessionDiagnosticsEnabled", true}, {"appleAnalyzerDiagnosticsMode", "off"}}, DiagnosticsLevel::core, false,
         RecogniserDiagnosticsMode::off},
        {{{"sessionDiagnosticsEnabled", true}, {"appleAnalyzerDiagnosticsMode", "summary"}, {"diagnosticsLevel", "Trace"}},
         DiagnosticsLevel::standard, true, RecogniserDiagnosticsMode::summary},
        {{{"diagnosticsLevel", 4}}, DiagnosticsLevel::core, false, RecogniserDiagnosticsMode::off},
        {{{"diagnosticsLevel", "verbose"}, {"sessionDiagnosticsEnabled", false}}, DiagnosticsLevel::verbose, true,
         RecogniserDiagnosticsMode::summary},
        {{{"diagnosticsLevel", "off"}, {"sessionDiagnosticsEnabled", true}}, DiagnosticsLevel::off, false,
         RecogniserDiagnosticsMode::off},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        const auto& s = load(c.stored);
        EXPECT_EQ(s.diagnosticsLevel.get(), c.level);
        // The log has one level per process, so it must follow the settings loaded last.
        EXPECT_EQ(LumenvaleLog::currentLevel(), c.level);
        EXPECT_EQ(s.sessionDiagnosticsEnabled.get(), c.sessionDiagnostics);
        EXPECT_EQ(s.recogniserDiagnosticsMode.get(), c.mode);
        const auto levelWrites = writesTo("diagnosticsLevel");
        // Guards the call to back below, which needs at least one write.
        ASSERT_FALSE(levelWrites.empty());
        // The last write is the one that persists, whether the level was stored or derived.
        EXPECT_EQ(levelWrites.back(), DefaultsValue(std::string(storageName(c.level))));
        // What the next start reads: absent is the default, false.
        EXPECT_EQ(defaults->value("sessionDiagnosticsEnabled").value_or(false).asBool(), c.sessionDiagnostics);
    }
}

// The setter writes in both cases. A derived level has an extra write before it, made when the
// level is first stored, which explains the repeated value.
TEST_F(AppSettingsTests, StoredLevelIsWrittenOnceAndDerivedLevelTwice) {
    load({{"diagnosticsLevel", "standard"}});
    EXPECT_EQ(writesTo("diagnosticsLevel"), std::vector<DefaultsValue>{"standard"});
    load({{"sessionDiagnosticsEnabled", true}, {"appleAnalyzerDiagnosticsMode", "summary"}});
    EXPECT_EQ(writesTo("diagnosticsLevel"), (std::vector<DefaultsValue>{"standard", "standard"}));
}

// The older layout had Option-Command on copy and Command on copy original, both on key 8. Loading
// exchanges the two modifier values and leaves the key codes alone.
TEST_F(AppSettingsTests, CopyShortcutMigrationSwapsTheOlderPairOnce) {
    const std::int64_t command = 0x100000;
    const std::int64_t optionCommand = 0x180000;
    auto& s = load({{"shortcutCopyModifiers", optionCommand},
                    {"shortcutCopyKeyCode", 8},
                    {"shortcutCopyOriginalModifiers", command},
                    {"shortcutCopyOriginalKeyCode", 8}});
    // The checks on s come before the second load, which destroys the settings that s refers to.
    EXPECT_EQ(s.shortcutCopyModifiers.get(), 0x100000u);
    EXPECT_EQ(s.shortcutCopyOriginalModifiers.get(), 0x180000u);
    EXPECT_EQ(s.shortcutCopyKeyCode.get(), 8);
    EXPECT_EQ(s.shortcutCopyOriginalKeyCode.get(), 8);
    // One write per modifier key shows that the later enforcement of fixed modifiers found nothing
    // left to correct.
    EXPECT_EQ(writesTo("shortcutCopyModifiers"), std::vector<DefaultsValue>{command});
    EXPECT_EQ(writesTo("shortcutCopyOriginalModifiers"), std::vector<DefaultsValue>{optionCommand});
    EXPECT_TRUE(writesTo("shortcutCopyKeyCode").empty());

    // Copy moved to V: no migration; the fixed modifiers are enforced one by one instead.
    auto& moved = load({{"shortcutCopyModifiers", optionCommand},
                        {"shortcutCopyKeyCode", 9},
                        {"shortcutCopyOriginalModifiers", command},
                        {"shortcutCopyOriginalKeyCode", 8}});
    EXPECT_EQ(moved.shortcutCopyModifiers.get(), 0x100000u);
    // Key 9 is the person's own choice and survives, although the modifiers around it end up the
    // same as after the migration.
    EXPECT_EQ(moved.shortcutCopyKeyCode.get(), 9);
    EXPECT_EQ(moved.shortcutCopyOriginalModifiers.get(), 0x180000u);
}

TEST_F(AppSettingsTests, NormalisationAssignsOnlyWhatDiffers) {
    auto& s = load();
    int announced = 0;
    const Subscription willChange = s.objectWillChange().connect([&] { ++announced; });
    // Loading has already normalised the shortcuts and logged its writes; they are dropped so that
    // a second pass can be shown to do nothing.
    defaults->clearWrites();
    s.normalizeShortcutModifiers();
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(defaults->writes().empty());

    // Three deviations of which two break a rule: pin has Shift added, and record is not on 49.
    // Key code 11 for history is a free choice.
    s.shortcutPinModifiers = 0x120000;
    s.shortcutToggleRecordKeyCode = 15;
    s.shortcutHistoryKeyCode = 11;
    // The assignments above were announced and written too, so both records are emptied before the
    // measured call.
    announced = 0;
    defaults->clearWrites();
    s.normalizeShortcutModifiers();
    // One announcement for each corrected option. Assigning the others as well would raise this
    // count, because even an equal value is announced.
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(defaults->writes(),
              (std::vector<Write>{{"shortcutPinModifiers", 1048576}, {"shortcutToggleRecordKeyCode", 49}}));
    EXPECT_EQ(s.shortcutHistoryKeyCode.get(), 11);
}

TEST_F(AppSettingsTests, ChangedOptionsSurviveARestartThroughTheDefaultsFile) {
    TemporaryFolder folder;
    const auto path = folder.path() / "Lumenvale" / "defaults.json";
    {
        // Declared before the settings so that it is destroyed after them. Leaving the block
        // closes the store, which ends its background writing before the same path is opened
        // again.
        JsonDefaultsStore file(path);
        AppSettings first({file, windowSystem, loginItem, preheater, {}});
        // Blue dominates this colour, so the repair of red highlights leaves it alone on the next
        // load.
        first.highlightColorHex = 0x2050F0;
        first.bgColorHex = 0xFFFFFF;
        first.freezeStableSeconds = 1.0;
        // The marker for no key must come back as it is and not be replaced by the default code
        // 35.
        first.shortcutPinKeyCode = 65535;
        first.subtitleLayoutMode = SubtitleLayoutMode::lyrics;
        first.diagnosticsLevel = DiagnosticsLevel::verbose;
        first.translationTargetLanguage = "ja";
    }
    JsonDefaultsStore file(path);
    AppSettings second({file, windowSystem, loginItem, preheater, {}});
    EXPECT_EQ(second.highlightColorHex.get(), 0x2050F0u);
    EXPECT_EQ(second.bgColorHex.get(), 0xFFFFFFu);
    EXPECT_DOUBLE_EQ(second.freezeStableSeconds.get(), 1.0);
    EXPECT_EQ(second.shortcutPinKeyCode.get(), 65535);
    EXPECT_EQ(second.subtitleLayoutMode.get(), SubtitleLayoutMode::lyrics);
    EXPECT_EQ(second.diagnosticsLevel.get(), DiagnosticsLevel::verbose);
    // Was not assigned in the first run: setting the level to verbose turned it on, and it has to
    // agree with the level after the restart too.
    EXPECT_TRUE(second.sessionDiagnosticsEnabled.get());
    EXPECT_EQ(second.translationTargetLanguage.get(), "ja");
}

// A defaults file as the program writes it today, with every option away from its default (and a key of another
// owner): each option reads back exactly as stored, and the file keeps every key and value.
TEST_F(AppSettingsTests, ASettingsFileWrittenTodayReadsBackUnchanged) {
    TemporaryFolder folder;
    const auto path = folder.path() / "defaults.json";
    // Works on a copy, since the store may rewrite its file and the fixture must stay as it is.
    std::filesystem::copy_file(LUMENVALE_FIXTURES_DIR "/settings/defaults-with-every-option.json", path);
    const auto before = readWholeFile(path, 1 << 20);
    ASSERT_TRUE(before);

    // Settings over an empty in-memory store serve as the reference for defaults. The reference
    // stays valid because load is not called again in this test.
    AppSettings& defaultsOnly = load();
    {
        JsonDefaultsStore file(path);
        AppSettings loaded({file, windowSystem, loginItem, preheater, {}});
        // Stops on a difference, because the loop pairs the options of both objects by index and
        // relies on equal length and order.
        ASSERT_EQ(loaded.options().size(), defaultsOnly.options().size());
        std::set<std::string, std::less<>> keys;
        for (std::size_t i = 0; i < loaded.options().size(); ++i) {
            const AppSettings::OptionSlot& option = *loaded.options()[i];
            SCOPED_TRACE(std::string(option.key()));
            // Two options under one key would overwrite each other's stored value; insert reports
            // the second one by returning false.
            EXPECT_TRUE(keys.insert(std::string(option.key())).second) << "declared twice";
            const auto stored = file.value(option.key());
            ASSERT_TRUE(stored) << "the fixture lacks this option: add it with a value other than its default";
            // Compares in the form the option would be written in, so one loop can cover Booleans,
            // numbers, text and enumerations without knowing their types.
            EXPECT_EQ(option.writtenForm(), *stored);
            // A shortcut's modifiers are fixed and the record toggle is always Space: the load imposes them.
            const std::string_view key = option.key();
            // These cannot hold a value other than the imposed one, so demanding a difference from
            // the default would fail for them.
            if (key.ends_with("Modifiers") || key == "shortcutToggleRecordKeyCode") continue;
            // If the fixture held the default, an option that ignored its key entirely would pass
            // the comparison above. A differing value proves that it was read.
            EXPECT_NE(defaultsOnly.options()[i]->writtenForm(), *stored) << "the fixture holds the default";
        }
        // Brings pending writes to the disk. Loading writes the level back even when it is
        // unchanged, so the file may have been rewritten by now.
        file.flush();
    }
    const auto after = readWholeFile(path, 1 << 20);
    ASSERT_TRUE(after);
    // Compares parsed values, so spacing and key order may change on a rewrite, but a lost key,
    // another owner's included, or a changed value fails.
    EXPECT_EQ(nlohmann::json::parse(*after), nlohmann::json::parse(*before));
}

}  // namespace
}  // namespace lumenvale
