#include "App/Preferences/AppSettings.hpp"

#include "App/Preferences/ShortcutFixedPart.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "App/Preferences/FloatingSubtitleWindowConfigurator.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

// Keys read only at load; "subtitleLyricsLayout" is also kept in step with every later layout change.
constexpr std::string_view legacyFontSizeKey = "fontSize";
constexpr std::string_view legacyFontColorHexKey = "fontColorHex";
constexpr std::string_view legacyLyricsLayoutKey = "subtitleLyricsLayout";

constexpr std::array<std::int64_t, 9> inactivityMinutesTable = {0, 1, 2, 3, 4, 5, 10, 15, 20};

std::unique_ptr<AppSettings>& sharedAppSettingsInstance() {
    static std::unique_ptr<AppSettings> instance;
    return instance;
}

// Typed reads: the stored value when it converts exactly, else nothing.
std::optional<bool> storedBool(const DefaultsStore& defaults, std::string_view key) {
    const auto value = defaults.value(key);
    return value ? value->asBool() : std::nullopt;
}
std::optional<std::int64_t> storedInteger(const DefaultsStore& defaults, std::string_view key) {
    const auto value = defaults.value(key);
    return value ? value->asInteger() : std::nullopt;
}
std::optional<double> storedDouble(const DefaultsStore& defaults, std::string_view key) {
    const auto value = defaults.value(key);
    return value ? value->asDouble() : std::nullopt;
}
std::optional<std::string> storedText(const DefaultsStore& defaults, std::string_view key) {
    const auto value = defaults.value(key);
    return value ? value->asText() : std::nullopt;
}

// A colour is any integer in 0...0xFFFFFFFF.
std::uint32_t readColor(const DefaultsStore& defaults, std::string_view key, std::uint32_t fallback) {
    const auto stored = storedInteger(defaults, key);
    if (!stored || *stored < 0 || *stored > 0xFFFFFFFF) return fallback;
    return static_cast<std::uint32_t>(*stored);
}

std::optional<std::uint64_t> storedModifiers(const DefaultsStore& defaults, std::string_view key) {
    const auto stored = storedInteger(defaults, key);
    if (!stored || *stored < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*stored);
}

std::optional<std::uint16_t> storedKeyCode(const DefaultsStore& defaults, std::string_view key) {
    const auto stored = storedInteger(defaults, key);
    if (!stored || *stored < 0 || *stored > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*stored);
}

bool isRedDominant(std::uint32_t color) {
    const auto red = (color >> 16) & 0xFF;
    const auto green = (color >> 8) & 0xFF;
    const auto blue = color & 0xFF;
    return red > green && red > blue;
}

std::string fixed(double value, int decimals) {
    // Room for every digit of the largest double (309 before the point), its sign, the point and the decimals.
    std::string text(static_cast<std::size_t>(std::numeric_limits<double>::max_exponent10 + 3 + std::max(decimals, 0)),
                     '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    // A failed conversion leaves the buffer undefined: none of it is kept.
    text.resize(result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - text.data()) : 0);
    return text;
}

}  // namespace

DefaultsValue storedForm(bool value) { return DefaultsValue(value); }
DefaultsValue storedForm(std::int64_t value) { return DefaultsValue(value); }
DefaultsValue storedForm(double value) { return DefaultsValue(value); }
DefaultsValue storedForm(const std::string& value) { return DefaultsValue(value); }
// Modifier flags fit in 63 bits; the conversion keeps the bits of anything larger.
DefaultsValue storedForm(std::uint64_t value) { return DefaultsValue(static_cast<std::int64_t>(value)); }
DefaultsValue storedForm(std::uint32_t value) { return DefaultsValue(static_cast<std::int64_t>(value)); }
DefaultsValue storedForm(std::uint16_t value) { return DefaultsValue(static_cast<std::int64_t>(value)); }
DefaultsValue storedForm(SubtitleLayoutMode value) { return DefaultsValue(std::string(toString(value))); }
DefaultsValue storedForm(AppleAnalyzerDiagnosticsMode value) { return DefaultsValue(std::string(toString(value))); }
DefaultsValue storedForm(DiagnosticsLevel value) { return DefaultsValue(std::string(storageName(value))); }

AppSettings& AppSettings::shared() {
    auto& instance = sharedAppSettingsInstance();
    if (!instance) throw std::logic_error("AppSettings::shared() used before AppSettings::createShared()");
    return *instance;
}

AppSettings& AppSettings::createShared(Environment environment) {
    auto& instance = sharedAppSettingsInstance();
    if (instance) throw std::logic_error("AppSettings::createShared() called twice");
    instance = std::make_unique<AppSettings>(std::move(environment));
    return *instance;
}

AppSettings::AppSettings(Environment environment) : environment_(std::move(environment)) { load(); }

void AppSettings::writeBack(std::string_view key, DefaultsValue value) { environment_.defaults.set(key, std::move(value)); }

// Every option first takes its value silently; only the last steps (shortcut repair and the diagnostics level)
// assign through the setters, so they announce, write back and run their effects.
void AppSettings::load() {
    const DefaultsStore& defaults = environment_.defaults;
    const auto loadBool = [&](Option<bool>& option) {
        if (const auto stored = storedBool(defaults, option.key())) option.setLoaded(*stored);
    };
    const auto loadInteger = [&](auto& option) {
        if (const auto stored = storedInteger(defaults, option.key())) option.setLoaded(*stored);
    };
    const auto loadDouble = [&](Option<double>& option) {
        if (const auto stored = storedDouble(defaults, option.key())) option.setLoaded(*stored);
    };

    loadBool(launchAtLogin);
    loadBool(showDockIcon);
    loadBool(screenCaptureProtected);
    loadBool(keepOnTop);
    loadBool(dockClickTogglesRecord);

    const auto minutes = storedInteger(defaults, audioInactivityAutoStopMinutes.key());
    if (minutes && std::ranges::find(inactivityMinutesTable, *minutes) != inactivityMinutesTable.end()) {
        audioInactivityAutoStopMinutes.setLoaded(*minutes);
    } else {
        audioInactivityAutoStopMinutes.setLoaded(1);
        writeBack(audioInactivityAutoStopMinutes.key(), std::int64_t{1});
    }

    loadBool(recordWhileCaptioning);
    loadBool(recordLosslessAudio);
    loadBool(sessionDiagnosticsEnabled);
    loadBool(smoothStreaming);
    loadInteger(smoothPaceMS);
    loadBool(sentenceSegmentation);

    const auto backend =
        storedText(defaults, translationBackend.key()).value_or(TranslationSupport::defaultBackendName());
    translationBackend.setLoaded(TranslationSupport::normalizedBackend(backend));
    if (translationBackend.get() != backend) writeBack(translationBackend.key(), translationBackend.get());

    const auto target = storedText(defaults, translationTargetLanguage.key());
    if (target == "en") {
        translationTargetLanguage.setLoaded(std::string(defaultTranslationTarget));
        writeBack(translationTargetLanguage.key(), std::string(defaultTranslationTarget));
    } else if (target) {
        translationTargetLanguage.setLoaded(*target);
    }

    loadBool(softTranslationEnabled);
    loadBool(trueFreeze);
    loadDouble(freezeStableSeconds);
    loadDouble(translationDrainTimeoutSeconds);
    loadDouble(duplicateCommitWindowSeconds);
    loadDouble(perfSampleIntervalSeconds);
    loadBool(appleAnalyzerEarlyFinalize);
    loadBool(appleAnalyzerHistoryRefinement);

    const auto storedMode = storedText(defaults, appleAnalyzerDiagnosticsMode.key());
    const auto mode = storedMode ? appleAnalyzerDiagnosticsModeFromString(*storedMode) : std::nullopt;
    if (mode) {
        appleAnalyzerDiagnosticsMode.setLoaded(*mode);
    } else {
        appleAnalyzerDiagnosticsMode.setLoaded(AppleAnalyzerDiagnosticsMode::summary);
        writeBack(appleAnalyzerDiagnosticsMode.key(), storedForm(AppleAnalyzerDiagnosticsMode::summary));
    }

    loadBool(historyPlaybackDiagnosticsEnabled);
    loadBool(clauseLevelSegmentation);
    loadBool(softCaptionEnabled);
    loadDouble(softCaptionStableSeconds);
    // Clamped values are not written back: the stored number stays until the option is next assigned.
    subtitleBottomPadding.setLoaded(
        std::clamp<std::int64_t>(storedInteger(defaults, subtitleBottomPadding.key()).value_or(100), 20, 300));
    subtitleReviewAutoReturnSeconds.setLoaded(
        std::clamp<std::int64_t>(storedInteger(defaults, subtitleReviewAutoReturnSeconds.key()).value_or(30), 1, 60));
    loadBool(mergeBilingualRows);
    loadBool(compactToolbar);
    loadBool(showLayoutModeInSubtitleToolbar);
    loadBool(showSwapCaptionOrderInSubtitleToolbar);
    loadBool(showCopyBilingualInSubtitleToolbar);
    loadBool(showCopyOriginalInSubtitleToolbar);
    loadBool(showClearSubtitlesInSubtitleToolbar);
    loadBool(showPinWindowInSubtitleToolbar);
    loadBool(showHistoryInSubtitleToolbar);
    loadBool(showSettingsInSubtitleToolbar);

    const auto storedLayout = storedText(defaults, subtitleLayoutMode.key());
    const auto layout = storedLayout ? subtitleLayoutModeFromString(*storedLayout) : std::nullopt;
    if (layout) {
        subtitleLayoutMode.setLoaded(*layout);
    } else {
        const bool lyrics = storedBool(defaults, legacyLyricsLayoutKey).value_or(false);
        subtitleLayoutMode.setLoaded(lyrics ? SubtitleLayoutMode::lyrics : SubtitleLayoutMode::bilingualCompare);
        writeBack(subtitleLayoutMode.key(), storedForm(subtitleLayoutMode.get()));
    }

    loadBool(swapCaptionOrder);
    loadBool(highlightChanges);

    highlightColorHex.setLoaded(readColor(defaults, highlightColorHex.key(), defaultHighlightColorHex));
    // A red highlight reads as an error; such colours go back to the green default.
    if (isRedDominant(highlightColorHex.get())) {
        highlightColorHex.setLoaded(defaultHighlightColorHex);
        writeBack(highlightColorHex.key(), storedForm(defaultHighlightColorHex));
    }

    // The single legacy font size seeds both sizes; translation text is drawn a little smaller.
    const std::int64_t legacyFontSize = storedInteger(defaults, legacyFontSizeKey).value_or(24);
    sourceFontSize.setLoaded(storedInteger(defaults, sourceFontSize.key()).value_or(legacyFontSize));
    const auto scaled = static_cast<std::int64_t>(std::trunc(static_cast<double>(legacyFontSize) * 0.84));
    translationFontSize.setLoaded(
        storedInteger(defaults, translationFontSize.key()).value_or(std::max<std::int64_t>(scaled, 10)));

    const std::uint32_t legacyFontColor = readColor(defaults, legacyFontColorHexKey, defaultFontColorHex);
    sourceFontColorHex.setLoaded(readColor(defaults, sourceFontColorHex.key(), legacyFontColor));
    translationFontColorHex.setLoaded(readColor(defaults, translationFontColorHex.key(), defaultFontColorHex));
    bgColorHex.setLoaded(readColor(defaults, bgColorHex.key(), 0x000000));
    loadInteger(bgOpacity);

    if (const auto stored = storedBool(defaults, screenshotEnabled.key())) screenshotEnabled.setLoaded(*stored);
    loadInteger(screenshotIntervalMs);

    // An unknown option is replaced here but stays stored until validateRecognitionSelection() or the user assigns.
    if (const auto stored = storedText(defaults, selectedRecognitionOptionID.key())) {
        selectedRecognitionOptionID.setLoaded(ModelCatalog::normalizedRecognitionOptionID(*stored));
    }

    const auto loadShortcut = [&](Option<std::uint64_t>& modifiers, Option<std::uint16_t>& keyCode) {
        if (const auto stored = storedModifiers(defaults, modifiers.key())) modifiers.setLoaded(*stored);
        if (const auto stored = storedKeyCode(defaults, keyCode.key())) keyCode.setLoaded(*stored);
    };
    loadShortcut(shortcutCopyModifiers, shortcutCopyKeyCode);
    loadShortcut(shortcutCopyOriginalModifiers, shortcutCopyOriginalKeyCode);
    loadShortcut(shortcutClearModifiers, shortcutClearKeyCode);
    loadShortcut(shortcutPinModifiers, shortcutPinKeyCode);
    loadShortcut(shortcutHistoryModifiers, shortcutHistoryKeyCode);

    const auto windowKey = storedInteger(defaults, shortcutToggleWindowKeyCode.key());
    if (windowKey && *windowKey != noKeyCode) {
        shortcutToggleWindowModifiers.setLoaded(storedModifiers(defaults, shortcutToggleWindowModifiers.key()).value_or(0));
        shortcutToggleWindowKeyCode.setLoaded(storedKeyCode(defaults, shortcutToggleWindowKeyCode.key()).value_or(13));
    } else {
        shortcutToggleWindowModifiers.setLoaded(commandModifier);
        shortcutToggleWindowKeyCode.setLoaded(13);
        writeBack(shortcutToggleWindowModifiers.key(), storedForm(commandModifier));
        writeBack(shortcutToggleWindowKeyCode.key(), storedForm(std::uint16_t{13}));
    }

    // Toggle-record is always the bare space bar.
    shortcutToggleRecordModifiers.setLoaded(0);
    shortcutToggleRecordKeyCode.setLoaded(49);
    if (storedInteger(defaults, shortcutToggleRecordKeyCode.key()) != 49 ||
        storedInteger(defaults, shortcutToggleRecordModifiers.key()) != 0) {
        writeBack(shortcutToggleRecordModifiers.key(), storedForm(std::uint64_t{0}));
        writeBack(shortcutToggleRecordKeyCode.key(), storedForm(std::uint16_t{49}));
    }

    loadShortcut(shortcutLyricsLayoutModifiers, shortcutLyricsLayoutKeyCode);
    loadShortcut(shortcutSwapLayoutModifiers, shortcutSwapLayoutKeyCode);

    migrateCopyShortcutDefaultsIfNeeded();
    normalizeShortcutModifiers();

    // The level comes last; without a stored one it is derived from the two legacy fields it replaced.
    const auto storedLevel = storedText(defaults, diagnosticsLevel.key());
    const auto level = storedLevel ? diagnosticsLevelFromStorageName(*storedLevel) : std::nullopt;
    if (level) {
        diagnosticsLevel = *level;
    } else {
        DiagnosticsLevel derived = DiagnosticsLevel::core;
        if (sessionDiagnosticsEnabled.get()) {
            switch (appleAnalyzerDiagnosticsMode.get()) {
                case AppleAnalyzerDiagnosticsMode::fullRaw:
                    derived = DiagnosticsLevel::trace;
                    break;
                case AppleAnalyzerDiagnosticsMode::summary:
                    derived = DiagnosticsLevel::standard;
                    break;
                case AppleAnalyzerDiagnosticsMode::off:
                    derived = DiagnosticsLevel::core;
                    break;
            }
        }
        diagnosticsLevel = derived;
        writeBack(diagnosticsLevel.key(), storedForm(derived));
    }
    LumenvaleLog::setLevel(diagnosticsLevel.get());
}

// --- Side effects of assignments ---

void AppSettings::didSetDiagnosticsLevel() {
    LumenvaleLog::setLevel(diagnosticsLevel.get());
    syncLegacyDiagnosticsFields();
}

void AppSettings::didSetHistoryPlaybackDiagnostics() {
    if (!environment_.runtimeEvent) return;
    const nlohmann::json fields = {
        {"enabled", historyPlaybackDiagnosticsEnabled.get()},
        {"diagnosticsLevel", std::string(storageName(diagnosticsLevel.get()))},
    };
    environment_.runtimeEvent("history.playbackDiagnostics.settingChanged", fields, true,
                           std::source_location::current());
}

void AppSettings::didSetSubtitleLayoutMode() {
    writeBack(legacyLyricsLayoutKey, subtitleLayoutMode.get() == SubtitleLayoutMode::lyrics);
}

void AppSettings::didSetSelectedRecognitionOption() { environment_.preheater.preheatSelectedOptionIfNeeded(); }

// --- Shortcut, layout-mode and inactivity-slider rules ---

void AppSettings::migrateCopyShortcutDefaultsIfNeeded() {
    if (shortcutCopyModifiers.get() == (optionModifier | commandModifier) && shortcutCopyKeyCode.get() == 8 &&
        shortcutCopyOriginalModifiers.get() == commandModifier && shortcutCopyOriginalKeyCode.get() == 8) {
        shortcutCopyModifiers = commandModifier;
        shortcutCopyOriginalModifiers = optionModifier | commandModifier;
    }
}

void AppSettings::normalizeShortcutModifiers() {
    for (const ShortcutFixedPart& part : shortcutFixedParts) part.impose(*this);
}

SubtitleLayoutMode AppSettings::effectiveSubtitleLayoutMode(bool translationEnabled) const {
    if (subtitleLayoutMode.get() == SubtitleLayoutMode::bilingualCompare && !translationEnabled) {
        return SubtitleLayoutMode::lyrics;
    }
    return subtitleLayoutMode.get();
}

void AppSettings::cycleSubtitleLayoutMode(bool translationEnabled) {
    std::vector<SubtitleLayoutMode> modes = {SubtitleLayoutMode::lyrics};
    if (translationEnabled) modes.push_back(SubtitleLayoutMode::bilingualCompare);
    const auto current = std::ranges::find(modes, effectiveSubtitleLayoutMode(translationEnabled));
    const auto position = static_cast<std::size_t>(current - modes.begin());
    subtitleLayoutMode = modes[(position + 1) % modes.size()];
}

int AppSettings::audioInactivityAutoStopSliderIndex(std::int64_t minutes) {
    const auto found = std::ranges::find(inactivityMinutesTable, minutes);
    if (found == inactivityMinutesTable.end()) return 1;
    return static_cast<int>(found - inactivityMinutesTable.begin());
}

std::int64_t AppSettings::audioInactivityAutoStopMinutesForSliderValue(double sliderValue) {
    if (!std::isfinite(sliderValue)) return 1;
    const double position = std::round(sliderValue);
    if (!(position >= 0 && position < static_cast<double>(inactivityMinutesTable.size()))) return 1;
    return inactivityMinutesTable[static_cast<std::size_t>(position)];
}

// --- System-level settings ---

void AppSettings::syncLegacyDiagnosticsFields() {
    const DiagnosticsLevel level = diagnosticsLevel.get();
    const bool sessionDiagnostics = writesSessionDiagnostics(level);
    const AppleAnalyzerDiagnosticsMode mode = expandsAppleRaw(level) ? AppleAnalyzerDiagnosticsMode::fullRaw
                                              : sessionDiagnostics   ? AppleAnalyzerDiagnosticsMode::summary
                                                                     : AppleAnalyzerDiagnosticsMode::off;
    if (sessionDiagnosticsEnabled.get() != sessionDiagnostics) sessionDiagnosticsEnabled = sessionDiagnostics;
    if (appleAnalyzerDiagnosticsMode.get() != mode) appleAnalyzerDiagnosticsMode = mode;
}

void AppSettings::validateRecognitionSelection() {
    auto normalized = ModelCatalog::normalizedRecognitionOptionID(selectedRecognitionOptionID.get());
    if (normalized != selectedRecognitionOptionID.get()) selectedRecognitionOptionID = std::move(normalized);
}

void AppSettings::applyDockIcon() {
    sequence_.check();
    const bool show = showDockIcon.get();
    environment_.windowSystem.setActivationPolicy(show ? WindowSystem::ActivationPolicy::regular
                                                    : WindowSystem::ActivationPolicy::accessory);
    if (show) environment_.windowSystem.activateIgnoringOtherApps();
}

void AppSettings::applyCaptureProtection() {
    sequence_.check();
    const bool isProtected = screenCaptureProtected.get();
    for (auto* window : environment_.windowSystem.windows()) {
        const bool hide = isProtected && window->title() == subtitleWindowTitle;
        window->setSharingType(hide ? WindowSystem::SharingType::none : WindowSystem::SharingType::readOnly);
    }
}

void AppSettings::applyLaunchAtLogin() {
    sequence_.check();
    const bool wanted = launchAtLogin.get();
    const auto status = environment_.loginItem.status();
    std::optional<LoginItemService::Error> failure;
    if (wanted && status != LoginItemService::Status::enabled) {
        failure = environment_.loginItem.registerItem();
    } else if (!wanted && status == LoginItemService::Status::enabled) {
        failure = environment_.loginItem.unregisterItem();
    }
    if (failure) {
        LumenvaleLog::app().error([&] { return "Lumenvale launchAtLogin toggle failed: " + failure->description; });
    }
}

void AppSettings::applyKeepOnTop() {
    sequence_.check();
    for (auto* window : environment_.windowSystem.windows()) {
        if (window->title() != subtitleWindowTitle) continue;
        const bool onTop = keepOnTop.get();
        FloatingSubtitleWindowConfigurator::applyStacking(*window, onTop);
        if (!onTop && window->isVisible()) window->makeKeyAndOrderFront();
    }
}

// --- Translation target ---

void AppSettings::installedTranslationTargetsFound(std::vector<std::string> targets) {
    sequence_.check();
    objectWillChange_.send();
    installedTranslationTargets.set(std::move(targets));
    const std::vector<std::string>& installed = *installedTranslationTargets.get();
    if (translationTargetChosen() || installed.empty()) return;
    const std::string preferred = translationTargetInstalled(defaultTranslationTarget)
                                      ? std::string(defaultTranslationTarget)
                                      : installed.front();
    if (preferred != translationTargetLanguage.get()) translationTargetLanguage.setUnstored(preferred);
}

bool AppSettings::translationTargetChosen() const {
    return storedText(environment_.defaults, translationTargetLanguage.key()).has_value();
}

bool AppSettings::translationTargetInstalled(std::string_view target) const {
    const auto& installed = installedTranslationTargets.get();
    return installed && std::ranges::find(*installed, target) != installed->end();
}

bool AppSettings::translationTargetSelectable(std::string_view target) const {
    return !installedTranslationTargets.get() || translationTargetInstalled(target) ||
           TranslationSupport::isSameLanguageTarget(target);
}

std::string AppSettings::presetTranslationTarget() const {
    const std::string& current = translationTargetLanguage.get();
    if (installedTranslationTargets.get() && !translationTargetInstalled(defaultTranslationTarget) &&
        translationTargetInstalled(current)) {
        return current;
    }
    return std::string(defaultTranslationTarget);
}

// --- Presets, resets and the tuning snapshot ---

struct AppSettings::TuningProfile {
    bool setsRecognitionOption;
    std::optional<std::int64_t> smoothPaceMS;
    bool softTranslationEnabled;
    double freezeStableSeconds;
    double translationDrainTimeoutSeconds;
    double duplicateCommitWindowSeconds;
    double perfSampleIntervalSeconds;
    double softCaptionStableSeconds;
};

// Plain assignments in a fixed order, none compared first: a preset always announces and rewrites its whole group.
void AppSettings::applyTuningProfile(const TuningProfile& profile) {
    recordWhileCaptioning = true;
    sessionDiagnosticsEnabled = true;
    if (profile.setsRecognitionOption) {
        selectedRecognitionOptionID =
            ModelCatalog::normalizedRecognitionOptionID(ModelCatalog::defaultRecognitionOptionID);
    }
    smoothStreaming = true;
    if (profile.smoothPaceMS) smoothPaceMS = *profile.smoothPaceMS;
    sentenceSegmentation = true;
    translationBackend = TranslationSupport::defaultBackendName();
    translationTargetLanguage = presetTranslationTarget();
    softTranslationEnabled = profile.softTranslationEnabled;
    trueFreeze = true;
    freezeStableSeconds = profile.freezeStableSeconds;
    translationDrainTimeoutSeconds = profile.translationDrainTimeoutSeconds;
    duplicateCommitWindowSeconds = profile.duplicateCommitWindowSeconds;
    perfSampleIntervalSeconds = profile.perfSampleIntervalSeconds;
    appleAnalyzerEarlyFinalize = true;
    appleAnalyzerHistoryRefinement = true;
    diagnosticsLevel = DiagnosticsLevel::standard;
    clauseLevelSegmentation = true;
    softCaptionEnabled = true;
    softCaptionStableSeconds = profile.softCaptionStableSeconds;
    subtitleReviewAutoReturnSeconds = 30;
}

void AppSettings::applyInternalBetaRecommendedDefaults() {
    applyTuningProfile({true, std::nullopt, false, 0.6, 4.0, 4.0, 2.0, 0.3});
}

void AppSettings::applyLowLatencyProfile() { applyTuningProfile({false, 100, true, 0.35, 2.0, 3.0, 1.0, 0.2}); }

void AppSettings::applyStableTranslationProfile() {
    applyTuningProfile({false, 150, false, 1.0, 6.0, 5.0, 2.0, 0.45});
}

void AppSettings::applyStressTestProfile() { applyTuningProfile({false, 120, false, 0.6, 4.0, 4.0, 1.0, 0.3}); }

std::string AppSettings::currentTuningSummaryText() const {
    const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    const std::array<std::string, 26> lines = {
        "Lumenvale tuning snapshot",
        "profileDefault=内测推荐",
        "recognition=" + selectedRecognitionOptionID.get(),
        "translationBackend=" + translationBackend.get(),
        "translationTarget=" + translationTargetLanguage.get(),
        "softTranslationEnabled=" + flag(softTranslationEnabled.get()),
        "sentenceSegmentation=" + flag(sentenceSegmentation.get()),
        "trueFreeze=" + flag(trueFreeze.get()),
        "freezeStableSeconds=" + fixed(freezeStableSeconds.get(), 2),
        "clauseLevelSegmentation=" + flag(clauseLevelSegmentation.get()),
        "softCaptionEnabled=" + flag(softCaptionEnabled.get()),
        "softCaptionStableSeconds=" + fixed(softCaptionStableSeconds.get(), 2),
        "subtitleBottomPadding=" + std::to_string(subtitleBottomPadding.get()),
        "subtitleReviewAutoReturnSeconds=" + std::to_string(subtitleReviewAutoReturnSeconds.get()),
        "appleAnalyzerEarlyFinalize=" + flag(appleAnalyzerEarlyFinalize.get()),
        "appleAnalyzerHistoryRefinement=" + flag(appleAnalyzerHistoryRefinement.get()),
        "diagnosticsLevel=" + std::string(storageName(diagnosticsLevel.get())),
        "appleAnalyzerDiagnosticsMode=" + std::string(toString(appleAnalyzerDiagnosticsMode.get())),
        "translationDrainTimeoutSeconds=" + fixed(translationDrainTimeoutSeconds.get(), 1),
        "duplicateCommitWindowSeconds=" + fixed(duplicateCommitWindowSeconds.get(), 1),
        "smoothStreaming=" + flag(smoothStreaming.get()),
        "smoothPaceMS=" + std::to_string(smoothPaceMS.get()),
        "recordWhileCaptioning=" + flag(recordWhileCaptioning.get()),
        "recordLosslessAudio=" + flag(recordLosslessAudio.get()),
        "sessionDiagnosticsEnabled=" + flag(sessionDiagnosticsEnabled.get()),
        "perfSampleIntervalSeconds=" + fixed(perfSampleIntervalSeconds.get(), 1),
    };
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

void AppSettings::resetSubtitleDefaults() {
    subtitleLayoutMode = SubtitleLayoutMode::bilingualCompare;
    swapCaptionOrder = false;
    subtitleBottomPadding = 100;
    subtitleReviewAutoReturnSeconds = 30;
    showLayoutModeInSubtitleToolbar = false;
    showSwapCaptionOrderInSubtitleToolbar = false;
    showCopyBilingualInSubtitleToolbar = false;
    showCopyOriginalInSubtitleToolbar = false;
    showClearSubtitlesInSubtitleToolbar = false;
    showPinWindowInSubtitleToolbar = true;
    showHistoryInSubtitleToolbar = false;
    showSettingsInSubtitleToolbar = true;
    highlightChanges = true;
    highlightColorHex = defaultHighlightColorHex;
    sourceFontSize = 24;
    translationFontSize = 20;
    sourceFontColorHex = defaultFontColorHex;
    translationFontColorHex = defaultFontColorHex;
    bgColorHex = 0x000000;
    bgOpacity = 100;
}

void AppSettings::resetShortcutDefaults() {
    shortcutCopyModifiers = commandModifier;
    shortcutCopyKeyCode = 8;
    shortcutCopyOriginalModifiers = optionModifier | commandModifier;
    shortcutCopyOriginalKeyCode = 8;
    shortcutClearModifiers = commandModifier;
    shortcutClearKeyCode = 14;
    shortcutPinModifiers = commandModifier;
    shortcutPinKeyCode = 35;
    shortcutHistoryModifiers = commandModifier;
    shortcutHistoryKeyCode = 4;
    shortcutToggleWindowModifiers = commandModifier;
    shortcutToggleWindowKeyCode = 13;
    shortcutToggleRecordModifiers = 0;
    shortcutToggleRecordKeyCode = 49;
    shortcutLyricsLayoutModifiers = commandModifier;
    shortcutLyricsLayoutKeyCode = 37;
    shortcutSwapLayoutModifiers = commandModifier;
    shortcutSwapLayoutKeyCode = 15;
}

}  // namespace lumenvale
