#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "App/Preferences/CaptionReadAloud.hpp"
#include "App/Preferences/RecogniserDiagnosticsMode.hpp"
#include "App/Preferences/SpeechAnalyzerPreheater.hpp"
#include "App/Preferences/SubtitleLayoutMode.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Log/DiagnosticsLevel.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/System/DefaultsStore.hpp"
#include "Platform/System/DefaultsValue.hpp"
#include "Platform/System/LoginItemService.hpp"
#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

// The reset an option belongs to.
enum class OptionReset { none, subtitle, shortcuts };

// What follows an option besides the store itself: each of these follows every option whose declaration names it,
// so a declared option can never be left out of the snapshot that draws with it.
enum class OptionReader : unsigned {
    none = 0,
    // The caption stage and its renderers (SubtitleCaptionSettingsStore).
    subtitleCaption = 1u << 0,
    // The subtitle toolbar and its menus (SubtitleToolbarSettingsStore).
    subtitleToolbar = 1u << 1,
    // The subtitle window's body (SubtitleWindowSettingsStore).
    subtitleWindow = 1u << 2,
    // The caption-display change records and display snapshot of a diagnostics run.
    captionDisplayLog = 1u << 3,
};

constexpr OptionReader operator|(OptionReader a, OptionReader b) {
    return static_cast<OptionReader>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool includesReader(OptionReader readers, OptionReader reader) {
    return (static_cast<unsigned>(readers) & static_cast<unsigned>(reader)) != 0;
}

// The values a person can choose for an option, both ends included.
template <class T>
struct OptionRange {
    T min;
    T max;

    T clamped(T value) const { return std::clamp(value, min, max); }
};

// The one store of user options. Every option is persisted under a key spelled like its member, loaded and
// migrated when the store is made, and written back on every assignment. Main thread only (the thread that makes
// it; checked in debug builds), no lock.
//
// An assignment never compares with the old value: it announces the change (the store's objectWillChange, then the
// option's own publisher, both before the value is stored), stores it, writes it back, then runs the option's side
// effect. Clamping and normalisation happen only at load.
class AppSettings {
public:
    class OptionSlot;

private:
    // Every declared option in declaration order; each registers itself here as it is made, so this comes first.
    std::vector<OptionSlot*> options_;

public:
    // Every collaborator is held by reference and must outlive the store.
    struct Environment {
        DefaultsStore& defaults;
        WindowSystem& windowSystem;
        LoginItemService& loginItem;
        SpeechAnalyzerPreheater& preheater;
        RuntimeEventSink runtimeEvent;
    };

    // An option as the store's loops see it: load, reset and the tuning snapshot run over every declared option.
    class OptionSlot {
    public:
        virtual ~OptionSlot() = default;
        virtual std::string_view key() const = 0;
        // The value as it is written to the defaults.
        virtual DefaultsValue writtenForm() const = 0;
        // Whether `reader` follows this option.
        virtual bool readBy(OptionReader reader) const = 0;
        // Calls `changed` with the written form of each announced value that differs from the one announced before
        // it; the first announcement always passes, since subscribing delivers no value to compare with.
        virtual Subscription subscribeChanges(std::function<void(const DefaultsValue&)> changed) const = 0;

    private:
        friend class AppSettings;
        // Takes the stored value when it reads as the option's type, brought into its range when the option clamps;
        // else keeps the default. Silent: only the load calls it, before anyone can subscribe.
        virtual void loadStored(const DefaultsStore& defaults) = 0;
        // Assigns the default when the option belongs to `group`.
        virtual void resetIn(OptionReset group) = 0;
        // Appends "name=value" when the option is listed in the tuning snapshot.
        virtual void appendSnapshotLine(std::vector<std::string>& lines) const = 0;
    };

    // One option: its value, its own publisher and its write-back, all following its one declaration. Read-only
    // options (Writable = false) take their value at load and are never written.
    template <class T, bool Writable = true>
    class Option final : public OptionSlot {
    public:
        using Effect = void (AppSettings::*)();

        // Everything about an option, written once where it is declared.
        struct Declaration {
            // Stored under this key; spelled like the member.
            std::string_view key;
            T initial;
            // The values a person can choose: a pane's slider spans it. With clampsStored, a stored value outside
            // it is brought inside at load (and stays stored as it was until the option is next assigned).
            std::optional<OptionRange<T>> range = std::nullopt;
            bool clampsStored = false;
            // The reset that puts it back to `initial`.
            OptionReset reset = OptionReset::none;
            // Its line in the tuning snapshot, in declaration order; not listed when empty. Decimals for doubles.
            std::string_view snapshotName = {};
            int snapshotDecimals = 0;
            // Runs after every assignment.
            Effect effect = nullptr;
            // The snapshots and logs that follow it.
            OptionReader readBy = OptionReader::none;
        };

        Option(AppSettings* owner, Declaration declaration)
            : owner_(owner), declaration_(std::move(declaration)), value_(declaration_.initial) {
            owner_->options_.push_back(this);
        }
        Option(const Option&) = delete;
        Option& operator=(const Option&) = delete;

        const T& get() const { return value_.get(); }
        std::string_view key() const override { return declaration_.key; }
        DefaultsValue writtenForm() const override;
        bool readBy(OptionReader reader) const override { return includesReader(declaration_.readBy, reader); }
        Subscription subscribeChanges(std::function<void(const DefaultsValue&)> changed) const override;
        const T& initial() const { return declaration_.initial; }
        const std::optional<OptionRange<T>>& range() const { return declaration_.range; }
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
        void loadStored(const DefaultsStore& defaults) override;
        void resetIn(OptionReset group) override;
        void appendSnapshotLine(std::vector<std::string>& lines) const override;

        AppSettings* owner_;
        Declaration declaration_;
        Published<T, Option> value_;
    };

    // The shared instance; createShared must have run first (the start-up services call it with the production
    // collaborators before anything reads a setting).
    static AppSettings& shared();
    static AppSettings& createShared(Environment environment);

    // Builds the store and runs the whole load against environment.defaults.
    explicit AppSettings(Environment environment);
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // Every option in declaration order.
    const std::vector<OptionSlot*>& options() const { return options_; }
    // Fires once before every assignment of any option.
    Signal<>& objectWillChange() { return objectWillChange_; }
    // The application's windows, which the store's system-level options act on.
    WindowSystem& windowSystem() const { return environment_.windowSystem; }

    // --- Options ---
    // Each is declared here once; its key, default, range, reset and snapshot line come from this declaration.
    // The options listed in the tuning snapshot stand in the snapshot's order.
    Option<bool> launchAtLogin{this,
                               {.key = "launchAtLogin", .initial = true, .effect = &AppSettings::applyLaunchAtLogin}};
    Option<bool> showTaskbarIcon{this,
                                 {.key = "showDockIcon", .initial = true, .effect = &AppSettings::applyTaskbarIcon}};
    Option<bool> screenCaptureProtected{
        this, {.key = "screenCaptureProtected", .initial = false, .effect = &AppSettings::applyCaptureProtection}};
    Option<bool> keepOnTop{this,
                           {.key = "keepOnTop",
                            .initial = true,
                            .effect = &AppSettings::applyKeepOnTop,
                            .readBy = OptionReader::subtitleToolbar | OptionReader::subtitleWindow}};
    Option<bool> launcherClickTogglesRecord{this, {.key = "dockClickTogglesRecord", .initial = false}};
    // 0 means never; only the values of the inactivity slider are kept at load.
    Option<std::int64_t> audioInactivityAutoStopMinutes{this, {.key = "audioInactivityAutoStopMinutes", .initial = 1}};

    Option<std::string> selectedRecognitionOptionID{this,
                                                    {.key = "selectedRecognitionOptionID",
                                                     .initial = std::string(ModelCatalog::defaultRecognitionOptionID),
                                                     .snapshotName = "recognition",
                                                     .effect = &AppSettings::didSetSelectedRecognitionOption}};
    Option<std::string> translationBackend{
        this,
        {.key = "translationBackend",
         .initial = TranslationSupport::defaultBackendName(),
         .snapshotName = "translationBackend",
         .readBy = OptionReader::subtitleCaption | OptionReader::subtitleToolbar | OptionReader::captionDisplayLog}};
    static constexpr std::string_view defaultTranslationTarget = "zh-Hans";
    Option<std::string> translationTargetLanguage{
        this,
        {.key = "translationTargetLanguage",
         .initial = std::string(defaultTranslationTarget),
         .snapshotName = "translationTarget",
         .readBy = OptionReader::subtitleToolbar | OptionReader::captionDisplayLog}};
    Option<bool> softTranslationEnabled{
        this, {.key = "softTranslationEnabled", .initial = false, .snapshotName = "softTranslationEnabled"}};
    Option<bool> sentenceSegmentation{
        this, {.key = "sentenceSegmentation", .initial = true, .snapshotName = "sentenceSegmentation"}};
    Option<bool> trueFreeze{this, {.key = "trueFreeze", .initial = true, .snapshotName = "trueFreeze"}};
    Option<double> freezeStableSeconds{
        this,
        {.key = "freezeStableSeconds", .initial = 0.6, .snapshotName = "freezeStableSeconds", .snapshotDecimals = 2}};
    Option<bool> clauseLevelSegmentation{
        this, {.key = "clauseLevelSegmentation", .initial = true, .snapshotName = "clauseLevelSegmentation"}};
    Option<bool> softCaptionEnabled{this,
                                    {.key = "softCaptionEnabled",
                                     .initial = true,
                                     .snapshotName = "softCaptionEnabled",
                                     .readBy = OptionReader::captionDisplayLog}};
    Option<double> softCaptionStableSeconds{this,
                                            {.key = "softCaptionStableSeconds",
                                             .initial = 0.3,
                                             .snapshotName = "softCaptionStableSeconds",
                                             .snapshotDecimals = 2,
                                             .readBy = OptionReader::captionDisplayLog}};
    Option<SubtitleLayoutMode> subtitleLayoutMode{
        this,
        {.key = "subtitleLayoutMode",
         .initial = SubtitleLayoutMode::bilingualCompare,
         .reset = OptionReset::subtitle,
         .effect = &AppSettings::didSetSubtitleLayoutMode,
         .readBy = OptionReader::subtitleCaption | OptionReader::subtitleToolbar | OptionReader::captionDisplayLog}};
    Option<bool> swapCaptionOrder{
        this,
        {.key = "swapCaptionOrder",
         .initial = false,
         .reset = OptionReset::subtitle,
         .readBy = OptionReader::subtitleCaption | OptionReader::subtitleToolbar | OptionReader::captionDisplayLog}};
    // What a screen reader reads aloud of each live caption.
    Option<CaptionReadAloud> captionReadAloud{this,
                                              {.key = "captionReadAloud",
                                               .initial = CaptionReadAloud::both,
                                               .readBy = OptionReader::subtitleCaption}};
    // Points.
    Option<std::int64_t> subtitleBottomPadding{this,
                                               {.key = "subtitleBottomPadding",
                                                .initial = 100,
                                                .range = OptionRange<std::int64_t>{20, 300},
                                                .clampsStored = true,
                                                .reset = OptionReset::subtitle,
                                                .snapshotName = "subtitleBottomPadding",
                                                .readBy = OptionReader::subtitleCaption}};
    // Seconds.
    Option<std::int64_t> subtitleReviewAutoReturnSeconds{this,
                                                         {.key = "subtitleReviewAutoReturnSeconds",
                                                          .initial = 30,
                                                          .range = OptionRange<std::int64_t>{1, 60},
                                                          .clampsStored = true,
                                                          .reset = OptionReset::subtitle,
                                                          .snapshotName = "subtitleReviewAutoReturnSeconds",
                                                          .readBy = OptionReader::subtitleCaption}};
    Option<bool> recogniserEarlyFinalize{
        this, {.key = "appleAnalyzerEarlyFinalize", .initial = true, .snapshotName = "appleAnalyzerEarlyFinalize"}};
    Option<bool> recogniserHistoryRefinement{
        this,
        {.key = "appleAnalyzerHistoryRefinement", .initial = true, .snapshotName = "appleAnalyzerHistoryRefinement"}};
    Option<DiagnosticsLevel> diagnosticsLevel{this,
                                              {.key = "diagnosticsLevel",
                                               .initial = DiagnosticsLevel::core,
                                               .snapshotName = "diagnosticsLevel",
                                               .effect = &AppSettings::didSetDiagnosticsLevel}};
    Option<RecogniserDiagnosticsMode> recogniserDiagnosticsMode{this,
                                                                {.key = "appleAnalyzerDiagnosticsMode",
                                                                 .initial = RecogniserDiagnosticsMode::summary,
                                                                 .snapshotName = "appleAnalyzerDiagnosticsMode"}};
    Option<double> translationDrainTimeoutSeconds{this,
                                                  {.key = "translationDrainTimeoutSeconds",
                                                   .initial = 4.0,
                                                   .snapshotName = "translationDrainTimeoutSeconds",
                                                   .snapshotDecimals = 1}};
    Option<double> duplicateCommitWindowSeconds{this,
                                                {.key = "duplicateCommitWindowSeconds",
                                                 .initial = 4.0,
                                                 .snapshotName = "duplicateCommitWindowSeconds",
                                                 .snapshotDecimals = 1}};
    Option<bool> smoothStreaming{this,
                                 {.key = "smoothStreaming",
                                  .initial = true,
                                  .snapshotName = "smoothStreaming",
                                  .readBy = OptionReader::subtitleCaption | OptionReader::captionDisplayLog}};
    // Milliseconds a word.
    Option<std::int64_t> smoothPaceMS{this,
                                      {.key = "smoothPaceMS",
                                       .initial = 150,
                                       .range = OptionRange<std::int64_t>{80, 320},
                                       .snapshotName = "smoothPaceMS",
                                       .readBy = OptionReader::subtitleCaption | OptionReader::captionDisplayLog}};
    Option<bool> recordWhileCaptioning{
        this, {.key = "recordWhileCaptioning", .initial = true, .snapshotName = "recordWhileCaptioning"}};
    Option<bool> recordLosslessAudio{
        this, {.key = "recordLosslessAudio", .initial = true, .snapshotName = "recordLosslessAudio"}};
    Option<bool> sessionDiagnosticsEnabled{
        this, {.key = "sessionDiagnosticsEnabled", .initial = false, .snapshotName = "sessionDiagnosticsEnabled"}};
    Option<double> perfSampleIntervalSeconds{this,
                                             {.key = "perfSampleIntervalSeconds",
                                              .initial = 2.0,
                                              .snapshotName = "perfSampleIntervalSeconds",
                                              .snapshotDecimals = 1}};

    Option<bool> historyPlaybackDiagnosticsEnabled{this,
                                                   {.key = "historyPlaybackDiagnosticsEnabled",
                                                    .initial = false,
                                                    .effect = &AppSettings::didSetHistoryPlaybackDiagnostics}};
    Option<bool> mergeBilingualRows{
        this, {.key = "mergeBilingualRows", .initial = false, .readBy = OptionReader::subtitleCaption}};
    Option<bool> compactToolbar{this,
                                {.key = "compactToolbar", .initial = false, .readBy = OptionReader::subtitleToolbar}};
    Option<bool> showLayoutModeInSubtitleToolbar{this,
                                                 {.key = "showLayoutModeInSubtitleToolbar",
                                                  .initial = false,
                                                  .reset = OptionReset::subtitle,
                                                  .readBy = OptionReader::subtitleToolbar}};
    Option<bool> showSwapCaptionOrderInSubtitleToolbar{this,
                                                       {.key = "showSwapCaptionOrderInSubtitleToolbar",
                                                        .initial = false,
                                                        .reset = OptionReset::subtitle,
                                                        .readBy = OptionReader::subtitleToolbar}};
    Option<bool> showCopyBilingualInSubtitleToolbar{this,
                                                    {.key = "showCopyBilingualInSubtitleToolbar",
                                                     .initial = false,
                                                     .reset = OptionReset::subtitle,
                                                     .readBy = OptionReader::subtitleToolbar}};
    Option<bool> showCopyOriginalInSubtitleToolbar{this,
                                                   {.key = "showCopyOriginalInSubtitleToolbar",
                                                    .initial = false,
                                                    .reset = OptionReset::subtitle,
                                                    .readBy = OptionReader::subtitleToolbar}};
    Option<bool> showClearSubtitlesInSubtitleToolbar{this,
                                                     {.key = "showClearSubtitlesInSubtitleToolbar",
                                                      .initial = false,
                                                      .reset = OptionReset::subtitle,
                                                      .readBy = OptionReader::subtitleToolbar}};
    Option<bool> showPinWindowInSubtitleToolbar{this,
                                                {.key = "showPinWindowInSubtitleToolbar",
                                                 .initial = true,
                                                 .reset = OptionReset::subtitle,
                                                 .readBy = OptionReader::subtitleToolbar}};
    Option<bool> showHistoryInSubtitleToolbar{this,
                                              {.key = "showHistoryInSubtitleToolbar",
                                               .initial = false,
                                               .reset = OptionReset::subtitle,
                                               .readBy = OptionReader::subtitleToolbar}};
    Option<bool> showSettingsInSubtitleToolbar{this,
                                               {.key = "showSettingsInSubtitleToolbar",
                                                .initial = true,
                                                .reset = OptionReset::subtitle,
                                                .readBy = OptionReader::subtitleToolbar}};
    Option<bool> highlightChanges{this,
                                  {.key = "highlightChanges",
                                   .initial = true,
                                   .reset = OptionReset::subtitle,
                                   .readBy = OptionReader::subtitleCaption | OptionReader::captionDisplayLog}};
    // Colours are 0xRRGGBB.
    static constexpr std::uint32_t defaultHighlightColorHex = 0x21BB54;
    static constexpr std::uint32_t defaultFontColorHex = 0xF2F2F4;
    Option<std::uint32_t> highlightColorHex{this,
                                            {.key = "highlightColorHex",
                                             .initial = defaultHighlightColorHex,
                                             .reset = OptionReset::subtitle,
                                             .readBy = OptionReader::subtitleCaption}};
    Option<std::int64_t> sourceFontSize{this,
                                        {.key = "sourceFontSize",
                                         .initial = 24,
                                         .reset = OptionReset::subtitle,
                                         .readBy = OptionReader::subtitleCaption | OptionReader::captionDisplayLog}};
    Option<std::int64_t> translationFontSize{
        this,
        {.key = "translationFontSize",
         .initial = 20,
         .reset = OptionReset::subtitle,
         .readBy = OptionReader::subtitleCaption | OptionReader::captionDisplayLog}};
    Option<std::uint32_t> sourceFontColorHex{this,
                                             {.key = "sourceFontColorHex",
                                              .initial = defaultFontColorHex,
                                              .reset = OptionReset::subtitle,
                                              .readBy = OptionReader::subtitleCaption}};
    Option<std::uint32_t> translationFontColorHex{this,
                                                  {.key = "translationFontColorHex",
                                                   .initial = defaultFontColorHex,
                                                   .reset = OptionReset::subtitle,
                                                   .readBy = OptionReader::subtitleCaption}};
    Option<std::uint32_t> bgColorHex{this,
                                     {.key = "bgColorHex",
                                      .initial = 0x000000,
                                      .reset = OptionReset::subtitle,
                                      .readBy = OptionReader::subtitleWindow}};
    // Percent.
    Option<std::int64_t> bgOpacity{this,
                                   {.key = "bgOpacity",
                                    .initial = 100,
                                    .range = OptionRange<std::int64_t>{0, 100},
                                    .reset = OptionReset::subtitle,
                                    .readBy = OptionReader::subtitleWindow | OptionReader::captionDisplayLog}};
    Option<bool, false> screenshotEnabled{this, {.key = "screenshotEnabled", .initial = false}};
    Option<std::int64_t, false> screenshotIntervalMs{this, {.key = "screenshotIntervalMs", .initial = 50}};

    // Shortcuts: modifier-flag bits (Ctrl plays the role of command) and a virtual key code; 65535 means no key.
    static constexpr std::uint64_t commandModifier = 0x100000;
    static constexpr std::uint64_t optionModifier = 0x80000;
    static constexpr std::uint16_t noKeyCode = 65535;

    Option<std::uint64_t> shortcutCopyModifiers{
        this, {.key = "shortcutCopyModifiers", .initial = commandModifier, .reset = OptionReset::shortcuts}};
    Option<std::uint16_t> shortcutCopyKeyCode{
        this, {.key = "shortcutCopyKeyCode", .initial = 8, .reset = OptionReset::shortcuts}};
    Option<std::uint64_t> shortcutCopyOriginalModifiers{this,
                                                        {.key = "shortcutCopyOriginalModifiers",
                                                         .initial = optionModifier | commandModifier,
                                                         .reset = OptionReset::shortcuts}};
    Option<std::uint16_t> shortcutCopyOriginalKeyCode{
        this, {.key = "shortcutCopyOriginalKeyCode", .initial = 8, .reset = OptionReset::shortcuts}};
    Option<std::uint64_t> shortcutClearModifiers{
        this, {.key = "shortcutClearModifiers", .initial = commandModifier, .reset = OptionReset::shortcuts}};
    Option<std::uint16_t> shortcutClearKeyCode{
        this, {.key = "shortcutClearKeyCode", .initial = 14, .reset = OptionReset::shortcuts}};
    Option<std::uint64_t> shortcutPinModifiers{
        this, {.key = "shortcutPinModifiers", .initial = commandModifier, .reset = OptionReset::shortcuts}};
    Option<std::uint16_t> shortcutPinKeyCode{
        this, {.key = "shortcutPinKeyCode", .initial = 35, .reset = OptionReset::shortcuts}};
    Option<std::uint64_t> shortcutHistoryModifiers{
        this, {.key = "shortcutHistoryModifiers", .initial = commandModifier, .reset = OptionReset::shortcuts}};
    Option<std::uint16_t> shortcutHistoryKeyCode{
        this, {.key = "shortcutHistoryKeyCode", .initial = 4, .reset = OptionReset::shortcuts}};
    Option<std::uint64_t> shortcutToggleWindowModifiers{
        this, {.key = "shortcutToggleWindowModifiers", .initial = commandModifier, .reset = OptionReset::shortcuts}};
    Option<std::uint16_t> shortcutToggleWindowKeyCode{
        this, {.key = "shortcutToggleWindowKeyCode", .initial = 13, .reset = OptionReset::shortcuts}};
    Option<std::uint64_t> shortcutToggleRecordModifiers{
        this, {.key = "shortcutToggleRecordModifiers", .initial = 0, .reset = OptionReset::shortcuts}};
    Option<std::uint16_t> shortcutToggleRecordKeyCode{
        this, {.key = "shortcutToggleRecordKeyCode", .initial = 49, .reset = OptionReset::shortcuts}};
    Option<std::uint64_t> shortcutLyricsLayoutModifiers{
        this, {.key = "shortcutLyricsLayoutModifiers", .initial = commandModifier, .reset = OptionReset::shortcuts}};
    Option<std::uint16_t> shortcutLyricsLayoutKeyCode{
        this, {.key = "shortcutLyricsLayoutKeyCode", .initial = 37, .reset = OptionReset::shortcuts}};
    Option<std::uint64_t> shortcutSwapLayoutModifiers{
        this, {.key = "shortcutSwapLayoutModifiers", .initial = commandModifier, .reset = OptionReset::shortcuts}};
    Option<std::uint16_t> shortcutSwapLayoutKeyCode{
        this, {.key = "shortcutSwapLayoutKeyCode", .initial = 15, .reset = OptionReset::shortcuts}};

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
    void applyTaskbarIcon();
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
    // A preset's target: zh-Hans, unless it has no installed pair and the target in effect has one.
    std::string presetTranslationTarget() const;
    // The freeze the recommended preset (and the advanced reset) sets.
    static constexpr double recommendedFreezeStableSeconds = 0.6;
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

    // Every option's stored value, then the rules older stored values need, in this order.
    void load();
    // Stored settings that could not be read say nothing of the login entry: it stays as the system has it, so one
    // the person removed is not made again.
    void adoptSystemLaunchAtLogin();
    void migrateInactivityMinutes();
    void migrateTranslationChoice();
    void migrateAnalyzerDiagnosticsMode();
    void migrateSubtitleLayoutMode();
    void migrateHighlightColor();
    void migrateSingleFontSettings();
    void normalizeLoadedRecognitionOption();
    void migrateWindowAndRecordShortcuts();
    void loadDiagnosticsLevel();
    void resetGroup(OptionReset group);
    void applyTuningProfile(const TuningProfile& profile);

    void didSetDiagnosticsLevel();
    void didSetHistoryPlaybackDiagnostics();
    void didSetSubtitleLayoutMode();
    void didSetSelectedRecognitionOption();

    void writeBack(std::string_view key, DefaultsValue value);
    bool translationTargetInstalled(std::string_view target) const;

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
DefaultsValue storedForm(CaptionReadAloud value);
DefaultsValue storedForm(RecogniserDiagnosticsMode value);
DefaultsValue storedForm(DiagnosticsLevel value);

// How a stored value reads as each option type: nothing when it does not convert exactly or does not fit.
std::optional<bool> storedAs(const DefaultsValue& stored, std::type_identity<bool>);
std::optional<std::int64_t> storedAs(const DefaultsValue& stored, std::type_identity<std::int64_t>);
std::optional<double> storedAs(const DefaultsValue& stored, std::type_identity<double>);
std::optional<std::string> storedAs(const DefaultsValue& stored, std::type_identity<std::string>);
std::optional<std::uint64_t> storedAs(const DefaultsValue& stored, std::type_identity<std::uint64_t>);
std::optional<std::uint32_t> storedAs(const DefaultsValue& stored, std::type_identity<std::uint32_t>);
std::optional<std::uint16_t> storedAs(const DefaultsValue& stored, std::type_identity<std::uint16_t>);
std::optional<SubtitleLayoutMode> storedAs(const DefaultsValue& stored, std::type_identity<SubtitleLayoutMode>);
std::optional<CaptionReadAloud> storedAs(const DefaultsValue& stored, std::type_identity<CaptionReadAloud>);
std::optional<RecogniserDiagnosticsMode> storedAs(const DefaultsValue& stored,
                                                  std::type_identity<RecogniserDiagnosticsMode>);
std::optional<DiagnosticsLevel> storedAs(const DefaultsValue& stored, std::type_identity<DiagnosticsLevel>);

// A value as the tuning snapshot writes it: numbers with a point in every locale, doubles with `decimals`.
std::string snapshotText(bool value, int decimals);
std::string snapshotText(std::int64_t value, int decimals);
std::string snapshotText(double value, int decimals);
std::string snapshotText(const std::string& value, int decimals);
std::string snapshotText(std::uint64_t value, int decimals);
std::string snapshotText(std::uint32_t value, int decimals);
std::string snapshotText(std::uint16_t value, int decimals);
std::string snapshotText(SubtitleLayoutMode value, int decimals);
std::string snapshotText(CaptionReadAloud value, int decimals);
std::string snapshotText(RecogniserDiagnosticsMode value, int decimals);
std::string snapshotText(DiagnosticsLevel value, int decimals);

template <class T, bool Writable>
void AppSettings::Option<T, Writable>::loadStored(const DefaultsStore& defaults) {
    const auto stored = defaults.value(declaration_.key);
    if (!stored) return;
    std::optional<T> value = storedAs(*stored, std::type_identity<T>{});
    if (!value) return;
    if constexpr (std::is_arithmetic_v<T>) {
        if (declaration_.clampsStored && declaration_.range) value = declaration_.range->clamped(*value);
    }
    setLoaded(std::move(*value));
}

template <class T, bool Writable>
DefaultsValue AppSettings::Option<T, Writable>::writtenForm() const {
    return storedForm(get());
}

template <class T, bool Writable>
Subscription AppSettings::Option<T, Writable>::subscribeChanges(
    std::function<void(const DefaultsValue&)> changed) const {
    auto last = std::make_shared<std::optional<T>>();
    return value_.subscribe([last, changed = std::move(changed)](const T& value) {
        if (*last == value) return;
        *last = value;
        changed(storedForm(value));
    });
}

template <class T, bool Writable>
void AppSettings::Option<T, Writable>::resetIn(OptionReset group) {
    if constexpr (Writable) {
        if (group != OptionReset::none && declaration_.reset == group) set(declaration_.initial);
    }
}

template <class T, bool Writable>
void AppSettings::Option<T, Writable>::appendSnapshotLine(std::vector<std::string>& lines) const {
    if (declaration_.snapshotName.empty()) return;
    lines.push_back(std::string(declaration_.snapshotName) + "=" + snapshotText(get(), declaration_.snapshotDecimals));
}

template <class T, bool Writable>
void AppSettings::Option<T, Writable>::set(T value)
    requires Writable
{
    owner_->sequence_.check();
    owner_->objectWillChange_.send();
    T previous = value_.get();
    value_.set(std::move(value));
    const DefaultsValue written = storedForm(value_.get());
    owner_->writeBack(declaration_.key, written);
    // A store that refused the value (too large to save) keeps the old one: so does the option, and its control
    // shows it again.
    if (owner_->environment_.defaults.value(declaration_.key) != written) {
        owner_->objectWillChange_.send();
        value_.set(std::move(previous));
        return;
    }
    if (declaration_.effect != nullptr) (owner_->*declaration_.effect)();
}

}  // namespace lumenvale
