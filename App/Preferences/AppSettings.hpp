#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "App/Preferences/AppleAnalyzerDiagnosticsMode.hpp"
#include "App/Preferences/SpeechAnalyzerPreheater.hpp"
#include "App/Preferences/SubtitleLayoutMode.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Log/DiagnosticsLevel.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Published.hpp"
#include "Core/Runtime/SequenceChecker.hpp"
#include "Core/Runtime/Signal.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/System/DefaultsStore.hpp"
#include "Platform/System/DefaultsValue.hpp"
#include "Platform/System/LoginItemService.hpp"
#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

// The one store of user options. Every option is persisted under a key spelled like its member, loaded and
// migrated when the store is made, and written back on every assignment. Main thread only (the thread that makes
// it; checked in debug builds), no lock.
//
// An assignment never compares with the old value: it announces the change (the store's objectWillChange, then the
// option's own publisher, both before the value is stored), stores it, writes it back, then runs the option's side
// effect. Clamping and normalisation happen only at load.
class AppSettings {
public:
    // Every collaborator is held by reference and must outlive the store.
    struct Environment {
        DefaultsStore& defaults;
        WindowSystem& windowSystem;
        LoginItemService& loginItem;
        SpeechAnalyzerPreheater& preheater;
        RuntimeEventSink runtimeEvent;
    };

    // One option: its value, its own publisher and its write-back. Read-only options (Writable = false) take their
    // value at load and are never written.
    template <class T, bool Writable = true>
    class Option {
    public:
        using Effect = void (AppSettings::*)();

        Option(AppSettings* owner, std::string_view key, T initial, Effect effect = nullptr)
            : owner_(owner), key_(key), value_(std::move(initial)), effect_(effect) {}
        Option(const Option&) = delete;
        Option& operator=(const Option&) = delete;

        const T& get() const { return value_.get(); }
        std::string_view key() const { return key_; }
        // Emits the new value before it is stored: a handler that reads get() still sees the old one.
        const Published<T, Option>& publisher() const { return value_; }

        void set(T value)
            requires Writable;
        Option& operator=(T value)
            requires Writable
        {
            set(std::move(value));
            return *this;
        }

    private:
        friend class AppSettings;
        // Only the load calls this, inside the constructor, before anyone can subscribe: nothing is announced.
        void setLoaded(T value) { value_.set(std::move(value)); }
        // A new value that is announced but not stored: the default in effect changed, not the person's choice.
        void setUnstored(T value) {
            owner_->sequence_.check();
            owner_->objectWillChange_.send();
            value_.set(std::move(value));
        }

        AppSettings* owner_;
        std::string_view key_;
        Published<T, Option> value_;
        Effect effect_;
    };

    // The shared instance; createShared must have run first (the start-up services call it with the production
    // collaborators before anything reads a setting).
    static AppSettings& shared();
    static AppSettings& createShared(Environment environment);

    // Builds the store and runs the whole load against environment.defaults.
    explicit AppSettings(Environment environment);
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // Fires once before every assignment of any option.
    Signal<>& objectWillChange() { return objectWillChange_; }
    // The application's windows, which the store's system-level options act on.
    WindowSystem& windowSystem() const { return environment_.windowSystem; }

    // --- Options, in declaration order ---
    Option<bool> launchAtLogin{this, "launchAtLogin", true, &AppSettings::applyLaunchAtLogin};
    Option<bool> showDockIcon{this, "showDockIcon", true, &AppSettings::applyDockIcon};
    Option<bool> screenCaptureProtected{this, "screenCaptureProtected", false, &AppSettings::applyCaptureProtection};
    Option<bool> keepOnTop{this, "keepOnTop", true, &AppSettings::applyKeepOnTop};
    Option<bool> dockClickTogglesRecord{this, "dockClickTogglesRecord", false};
    // 0 means never; only the values of the inactivity slider are kept at load.
    Option<std::int64_t> audioInactivityAutoStopMinutes{this, "audioInactivityAutoStopMinutes", 1};
    Option<bool> recordWhileCaptioning{this, "recordWhileCaptioning", true};
    Option<bool> recordLosslessAudio{this, "recordLosslessAudio", true};
    Option<bool> sessionDiagnosticsEnabled{this, "sessionDiagnosticsEnabled", false};
    Option<bool> smoothStreaming{this, "smoothStreaming", true};
    Option<std::int64_t> smoothPaceMS{this, "smoothPaceMS", 150};
    Option<bool> sentenceSegmentation{this, "sentenceSegmentation", true};
    Option<std::string> translationBackend{this, "translationBackend", TranslationSupport::defaultBackendName()};
    static constexpr std::string_view defaultTranslationTarget = "zh-Hans";
    Option<std::string> translationTargetLanguage{this, "translationTargetLanguage",
                                                  std::string(defaultTranslationTarget)};
    Option<bool> softTranslationEnabled{this, "softTranslationEnabled", false};
    Option<bool> trueFreeze{this, "trueFreeze", true};
    Option<double> freezeStableSeconds{this, "freezeStableSeconds", 0.6};
    Option<double> translationDrainTimeoutSeconds{this, "translationDrainTimeoutSeconds", 4.0};
    Option<double> duplicateCommitWindowSeconds{this, "duplicateCommitWindowSeconds", 4.0};
    Option<double> perfSampleIntervalSeconds{this, "perfSampleIntervalSeconds", 2.0};
    Option<bool> appleAnalyzerEarlyFinalize{this, "appleAnalyzerEarlyFinalize", true};
    Option<bool> appleAnalyzerHistoryRefinement{this, "appleAnalyzerHistoryRefinement", true};
    Option<AppleAnalyzerDiagnosticsMode> appleAnalyzerDiagnosticsMode{this, "appleAnalyzerDiagnosticsMode",
                                                                      AppleAnalyzerDiagnosticsMode::summary};
    Option<DiagnosticsLevel> diagnosticsLevel{this, "diagnosticsLevel", DiagnosticsLevel::core,
                                              &AppSettings::didSetDiagnosticsLevel};
    Option<bool> historyPlaybackDiagnosticsEnabled{this, "historyPlaybackDiagnosticsEnabled", false,
                                                   &AppSettings::didSetHistoryPlaybackDiagnostics};
    Option<bool> clauseLevelSegmentation{this, "clauseLevelSegmentation", true};
    Option<bool> softCaptionEnabled{this, "softCaptionEnabled", true};
    Option<double> softCaptionStableSeconds{this, "softCaptionStableSeconds", 0.3};
    // Points; 20...300 at load.
    Option<std::int64_t> subtitleBottomPadding{this, "subtitleBottomPadding", 100};
    // Seconds; 1...60 at load.
    Option<std::int64_t> subtitleReviewAutoReturnSeconds{this, "subtitleReviewAutoReturnSeconds", 30};
    Option<bool> mergeBilingualRows{this, "mergeBilingualRows", false};
    Option<bool> compactToolbar{this, "compactToolbar", false};
    Option<bool> showLayoutModeInSubtitleToolbar{this, "showLayoutModeInSubtitleToolbar", false};
    Option<bool> showSwapCaptionOrderInSubtitleToolbar{this, "showSwapCaptionOrderInSubtitleToolbar", false};
    Option<bool> showCopyBilingualInSubtitleToolbar{this, "showCopyBilingualInSubtitleToolbar", false};
    Option<bool> showCopyOriginalInSubtitleToolbar{this, "showCopyOriginalInSubtitleToolbar", false};
    Option<bool> showClearSubtitlesInSubtitleToolbar{this, "showClearSubtitlesInSubtitleToolbar", false};
    Option<bool> showPinWindowInSubtitleToolbar{this, "showPinWindowInSubtitleToolbar", true};
    Option<bool> showHistoryInSubtitleToolbar{this, "showHistoryInSubtitleToolbar", false};
    Option<bool> showSettingsInSubtitleToolbar{this, "showSettingsInSubtitleToolbar", true};
    Option<SubtitleLayoutMode> subtitleLayoutMode{this, "subtitleLayoutMode", SubtitleLayoutMode::bilingualCompare,
                                                  &AppSettings::didSetSubtitleLayoutMode};
    Option<bool> swapCaptionOrder{this, "swapCaptionOrder", false};
    Option<bool> highlightChanges{this, "highlightChanges", true};
    // Colours are 0xRRGGBB.
    Option<std::uint32_t> highlightColorHex{this, "highlightColorHex", defaultHighlightColorHex};
    Option<std::int64_t> sourceFontSize{this, "sourceFontSize", 24};
    Option<std::int64_t> translationFontSize{this, "translationFontSize", 20};
    Option<std::uint32_t> sourceFontColorHex{this, "sourceFontColorHex", defaultFontColorHex};
    Option<std::uint32_t> translationFontColorHex{this, "translationFontColorHex", defaultFontColorHex};
    Option<std::uint32_t> bgColorHex{this, "bgColorHex", 0x000000};
    // Percent.
    Option<std::int64_t> bgOpacity{this, "bgOpacity", 100};
    Option<bool, false> screenshotEnabled{this, "screenshotEnabled", false};
    Option<std::int64_t, false> screenshotIntervalMs{this, "screenshotIntervalMs", 50};
    Option<std::string> selectedRecognitionOptionID{this, "selectedRecognitionOptionID",
                                                    std::string(ModelCatalog::defaultRecognitionOptionID),
                                                    &AppSettings::didSetSelectedRecognitionOption};

    // Shortcuts: modifier-flag bits (Ctrl plays the role of command) and a virtual key code; 65535 means no key.
    static constexpr std::uint64_t commandModifier = 0x100000;
    static constexpr std::uint64_t optionModifier = 0x80000;
    static constexpr std::uint16_t noKeyCode = 65535;

    Option<std::uint64_t> shortcutCopyModifiers{this, "shortcutCopyModifiers", commandModifier};
    Option<std::uint16_t> shortcutCopyKeyCode{this, "shortcutCopyKeyCode", 8};
    Option<std::uint64_t> shortcutCopyOriginalModifiers{this, "shortcutCopyOriginalModifiers",
                                                        optionModifier | commandModifier};
    Option<std::uint16_t> shortcutCopyOriginalKeyCode{this, "shortcutCopyOriginalKeyCode", 8};
    Option<std::uint64_t> shortcutClearModifiers{this, "shortcutClearModifiers", commandModifier};
    Option<std::uint16_t> shortcutClearKeyCode{this, "shortcutClearKeyCode", 14};
    Option<std::uint64_t> shortcutPinModifiers{this, "shortcutPinModifiers", commandModifier};
    Option<std::uint16_t> shortcutPinKeyCode{this, "shortcutPinKeyCode", 35};
    Option<std::uint64_t> shortcutHistoryModifiers{this, "shortcutHistoryModifiers", commandModifier};
    Option<std::uint16_t> shortcutHistoryKeyCode{this, "shortcutHistoryKeyCode", 4};
    Option<std::uint64_t> shortcutToggleWindowModifiers{this, "shortcutToggleWindowModifiers", commandModifier};
    Option<std::uint16_t> shortcutToggleWindowKeyCode{this, "shortcutToggleWindowKeyCode", 13};
    Option<std::uint64_t> shortcutToggleRecordModifiers{this, "shortcutToggleRecordModifiers", 0};
    Option<std::uint16_t> shortcutToggleRecordKeyCode{this, "shortcutToggleRecordKeyCode", 49};
    Option<std::uint64_t> shortcutLyricsLayoutModifiers{this, "shortcutLyricsLayoutModifiers", commandModifier};
    Option<std::uint16_t> shortcutLyricsLayoutKeyCode{this, "shortcutLyricsLayoutKeyCode", 37};
    Option<std::uint64_t> shortcutSwapLayoutModifiers{this, "shortcutSwapLayoutModifiers", commandModifier};
    Option<std::uint16_t> shortcutSwapLayoutKeyCode{this, "shortcutSwapLayoutKeyCode", 15};

    static constexpr std::uint32_t defaultHighlightColorHex = 0x21BB54;
    static constexpr std::uint32_t defaultFontColorHex = 0xF2F2F4;
    // The title the application shell gives the floating caption window.
    static constexpr std::string_view subtitleWindowTitle = "实时字幕";

    // --- Shortcut, layout-mode and inactivity-slider rules ---
    // Repairs the older pair of copy defaults (copy ⌥⌘C, copy-original ⌘C) once.
    void migrateCopyShortcutDefaultsIfNeeded();
    // Gives every shortcut its fixed modifiers and the toggle-record shortcut its space bar; assigns only what differs.
    void normalizeShortcutModifiers();
    // Bilingual comparison needs translation; without it the layout in effect is lyrics.
    SubtitleLayoutMode effectiveSubtitleLayoutMode(bool translationEnabled) const;
    // Steps to the next mode and always assigns it.
    void cycleSubtitleLayoutMode(bool translationEnabled);
    // The nine slider positions hold 0, 1, 2, 3, 4, 5, 10, 15 and 20 minutes; anything else counts as 1 minute.
    static int audioInactivityAutoStopSliderIndex(std::int64_t minutes);
    static std::int64_t audioInactivityAutoStopMinutesForSliderValue(double sliderValue);

    // --- System-level settings ---
    // Keeps the session-diagnostics flag and the analyser diagnostics mode in step with the level.
    void syncLegacyDiagnosticsFields();
    // Brings an unknown recognition option back to a catalogue one.
    void validateRecognitionSelection();
    void applyDockIcon();
    void applyCaptureProtection();
    void applyLaunchAtLogin();
    void applyKeepOnTop();

    // --- Translation target ---
    // The targets with an installed pair from the source language, in menu order. Until the person has chosen a
    // target, the one in effect is zh-Hans when it is installed, else the first installed one; nothing is stored.
    void installedTranslationTargetsFound(std::vector<std::string> targets);
    bool translationTargetChosen() const;
    // The targets with an installed pair, none until the translator has answered.
    Published<std::optional<std::vector<std::string>>, AppSettings> installedTranslationTargets;
    // Whether a person may pick `target`: its pair is installed, it is the source language itself, or the
    // translator has not answered yet.
    bool translationTargetSelectable(std::string_view target) const;

    // --- Presets, resets and the tuning snapshot ---
    void applyInternalBetaRecommendedDefaults();
    void applyLowLatencyProfile();
    void applyStableTranslationProfile();
    void applyStressTestProfile();
    // 26 lines key=value, numbers with a point as decimal separator in every locale.
    std::string currentTuningSummaryText() const;
    void resetSubtitleDefaults();
    void resetShortcutDefaults();

private:
    struct TuningProfile;

    void load();
    void applyTuningProfile(const TuningProfile& profile);

    void didSetDiagnosticsLevel();
    void didSetHistoryPlaybackDiagnostics();
    void didSetSubtitleLayoutMode();
    void didSetSelectedRecognitionOption();

    void writeBack(std::string_view key, DefaultsValue value);
    bool translationTargetInstalled(std::string_view target) const;
    // A preset's target: zh-Hans, unless it has no installed pair and the target in effect has one.
    std::string presetTranslationTarget() const;

    Environment environment_;
    SequenceChecker sequence_;
    Signal<> objectWillChange_;
};

DefaultsValue storedForm(bool value);
DefaultsValue storedForm(std::int64_t value);
DefaultsValue storedForm(double value);
DefaultsValue storedForm(const std::string& value);
DefaultsValue storedForm(std::uint64_t value);
DefaultsValue storedForm(std::uint32_t value);
DefaultsValue storedForm(std::uint16_t value);
DefaultsValue storedForm(SubtitleLayoutMode value);
DefaultsValue storedForm(AppleAnalyzerDiagnosticsMode value);
DefaultsValue storedForm(DiagnosticsLevel value);

template <class T, bool Writable>
void AppSettings::Option<T, Writable>::set(T value)
    requires Writable
{
    owner_->sequence_.check();
    owner_->objectWillChange_.send();
    value_.set(std::move(value));
    owner_->writeBack(key_, storedForm(value_.get()));
    if (effect_ != nullptr) (owner_->*effect_)();
}

}  // namespace lumenvale
