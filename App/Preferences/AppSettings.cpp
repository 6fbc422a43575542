/*
 * Loads the application's options from the defaults store, brings older stored values up to date
 * and carries settings over to the windows, the login item and the log. load() fills the options
 * listed in options_ and then runs the migrations in a fixed order. Three ways of changing a value
 * matter here: setLoaded() changes it silently, writeBack() changes only the store, and a plain
 * assignment announces, stores and runs the option's effect. Resets and the tuning snapshot walk
 * options_, while presets assign their options one by one.
 */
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

// The index is the slider position and the entry its minutes: position 6 is 10 minutes. Both
// slider conversions and the migration at load depend on this table.
constexpr std::array<std::int64_t, 9> inactivityMinutesTable = {0, 1, 2, 3, 4, 5, 10, 15, 20};

// Returned by reference so that createShared() can fill it. As a function-local static it is made
// on first use, independent of the initialisation order of other globals.
std::unique_ptr<AppSettings>& sharedAppSettingsInstance() {
    static std::unique_ptr<AppSettings> instance;
    return instance;
}

// The stored value under key as T, or nothing when absent or unreadable.
template <class T>
std::optional<T> storedValue(const DefaultsStore& defaults, std::string_view key) {
    const auto value = defaults.value(key);
    // The type_identity argument selects the storedAs overload, since C++ cannot overload on the
    // return type alone.
    return value ? storedAs(*value, std::type_identity<T>{}) : std::nullopt;
}

// Red has to be strictly greater than both others. 0xFFCC00 counts as red, because 255 is above
// 204 and 0, while 0xFFFF00 and white do not. Bits above the lower 24 are ignored.
bool isRedDominant(std::uint32_t color) {
    const auto red = (color >> 16) & 0xFF;
    const auto green = (color >> 8) & 0xFF;
    const auto blue = color & 0xFF;
    return red > green && red > blue;
}

// std::to_chars writes a point whatever the locale, so the text looks the same on each system.
// With 2 decimals the buffer has 308 + 3 + 2 = 313 characters.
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

// storedForm and storedAs are a pair for each option type: what one writes the other has to read
// back. Enums are stored as text, not as numbers.
DefaultsValue storedForm(bool value) { return DefaultsValue(value); }
DefaultsValue storedForm(std::int64_t value) { return DefaultsValue(value); }
DefaultsValue storedForm(double value) { return DefaultsValue(value); }
DefaultsValue storedForm(const std::string& value) { return DefaultsValue(value); }
// Modifier flags fit in 63 bits; the conversion keeps the bits of anything larger.
DefaultsValue storedForm(std::uint64_t value) { return DefaultsValue(static_cast<std::int64_t>(value)); }
// Both narrower unsigned types fit into a signed 64-bit integer without loss.
DefaultsValue storedForm(std::uint32_t value) { return DefaultsValue(static_cast<std::int64_t>(value)); }
DefaultsValue storedForm(std::uint16_t value) { return DefaultsValue(static_cast<std::int64_t>(value)); }
DefaultsValue storedForm(SubtitleLayoutMode value) { return DefaultsValue(std::string(toString(value))); }
DefaultsValue storedForm(CaptionReadAloud value) { return DefaultsValue(std::string(toString(value))); }
DefaultsValue storedForm(RecogniserDiagnosticsMode value) { return DefaultsValue(std::string(toString(value))); }
// The level uses its storage name, not toString, so it has to be read back with
// diagnosticsLevelFromStorageName.
DefaultsValue storedForm(DiagnosticsLevel value) { return DefaultsValue(std::string(storageName(value))); }

std::optional<bool> storedAs(const DefaultsValue& stored, std::type_identity<bool>) { return stored.asBool(); }
std::optional<std::int64_t> storedAs(const DefaultsValue& stored, std::type_identity<std::int64_t>) {
    return stored.asInteger();
}
std::optional<double> storedAs(const DefaultsValue& stored, std::type_identity<double>) { return stored.asDouble(); }
std::optional<std::string> storedAs(const DefaultsValue& stored, std::type_identity<std::string>) {
    return stored.asText();
}
// Modifier flags: any integer from 0.
std::optional<std::uint64_t> storedAs(const DefaultsValue& stored, std::type_identity<std::uint64_t>) {
    const auto integer = stored.asInteger();
    // A negative integer gives nothing; the cast alone would wrap it to a huge set of flags.
    if (!integer || *integer < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*integer);
}
// Colours: any integer in 0...0xFFFFFFFF.
std::optional<std::uint32_t> storedAs(const DefaultsValue& stored, std::type_identity<std::uint32_t>) {
    const auto integer = stored.asInteger();
    // Checked before the cast, which keeps just the low 32 bits: 0x100000001 would otherwise be
    // read as 1.
    if (!integer || *integer < 0 || *integer > 0xFFFFFFFF) return std::nullopt;
    return static_cast<std::uint32_t>(*integer);
}
// Key codes: 0...65535.
std::optional<std::uint16_t> storedAs(const DefaultsValue& stored, std::type_identity<std::uint16_t>) {
    const auto integer = stored.asInteger();
    // Without this check 65536 would be cut down to key code 0.
    if (!integer || *integer < 0 || *integer > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*integer);
}
std::optional<SubtitleLayoutMode> storedAs(const DefaultsValue& stored, std::type_identity<SubtitleLayoutMode>) {
    const auto text = stored.asText();
    // Text that names no mode counts as not stored, which makes the layout migration choose one.
    return text ? subtitleLayoutModeFromString(*text) : std::nullopt;
}
std::optional<CaptionReadAloud> storedAs(const DefaultsValue& stored, std::type_identity<CaptionReadAloud>) {
    const auto text = stored.asText();
    return text ? captionReadAloudFromString(*text) : std::nullopt;
}
std::optional<RecogniserDiagnosticsMode> storedAs(const DefaultsValue& stored,
                                                  std::type_identity<RecogniserDiagnosticsMode>) {
    const auto text = stored.asText();
    return text ? recogniserDiagnosticsModeFromString(*text) : std::nullopt;
}
std::optional<DiagnosticsLevel> storedAs(const DefaultsValue& stored, std::type_identity<DiagnosticsLevel>) {
    const auto text = stored.asText();
    return text ? diagnosticsLevelFromStorageName(*text) : std::nullopt;
}

// The overloads share one signature so that a caller can pass the decimals whatever the option's
// type; the double overload alone uses them.
std::string snapshotText(bool value, int) { return value ? "true" : "false"; }
std::string snapshotText(std::int64_t value, int) { return std::to_string(value); }
std::string snapshotText(double value, int decimals) { return fixed(value, decimals); }
std::string snapshotText(const std::string& value, int) { return value; }
std::string snapshotText(std::uint64_t value, int) { return std::to_string(value); }
std::string snapshotText(std::uint32_t value, int) { return std::to_string(value); }
std::string snapshotText(std::uint16_t value, int) { return std::to_string(value); }
std::string snapshotText(SubtitleLayoutMode value, int) { return std::string(toString(value)); }
std::string snapshotText(CaptionReadAloud value, int) { return std::string(toString(value)); }
std::string snapshotText(RecogniserDiagnosticsMode value, int) { return std::string(toString(value)); }
std::string snapshotText(DiagnosticsLevel value, int) { return std::string(storageName(value)); }

// It cannot create the instance itself, because that needs an environment, so using it too early
// throws.
AppSettings& AppSettings::shared() {
    auto& instance = sharedAppSettingsInstance();
    if (!instance) throw std::logic_error("AppSettings::shared() used before AppSettings::createShared()");
    return *instance;
}

// A second call throws instead of replacing the instance, which would leave earlier references
// dangling. The instance is stored once its constructor has returned, so shared() still throws for
// code that runs during load().
AppSettings& AppSettings::createShared(Environment environment) {
    auto& instance = sharedAppSettingsInstance();
    if (instance) throw std::logic_error("AppSettings::createShared() called twice");
    instance = std::make_unique<AppSettings>(std::move(environment));
    return *instance;
}

// load() runs in the constructor body, when the members are already initialised; it needs both
// environment_ and the options.
AppSettings::AppSettings(Environment environment) : environment_(std::move(environment)) { load(); }

// Changes the store alone. Migrations pair it with setLoaded() when the value in memory has to
// change as well.
void AppSettings::writeBack(std::string_view key, DefaultsValue value) { environment_.defaults.set(key, std::move(value)); }

// Every option first takes its value silently; only the last steps (shortcut repair and the diagnostics level)
// assign through the setters, so they announce, write back and run their effects.
void AppSettings::load() {
    for (OptionSlot* option : options_) option->loadStored(environment_.defaults);
    // When an unreadable store was started over, the user's choice is lost, and the system's login
    // item is the remaining record of it.
    if (environment_.defaults.startedOverUnreadable()) adoptSystemLaunchAtLogin();
    migrateInactivityMinutes();
    migrateTranslationChoice();
    migrateAnalyzerDiagnosticsMode();
    migrateSubtitleLayoutMode();
    migrateHighlightColor();
    migrateSingleFontSettings();
    normalizeLoadedRecognitionOption();
    migrateWindowAndRecordShortcuts();
    // Compares exact modifiers, so it runs before normalizeShortcutModifiers() can alter them.
    migrateCopyShortcutDefaultsIfNeeded();
    normalizeShortcutModifiers();
    // Comes after the options are loaded, since it may derive the level from
    // sessionDiagnosticsEnabled and recogniserDiagnosticsMode.
    loadDiagnosticsLevel();
}

// --- Rules for older stored values, run once at load ---

// Only the slider's values are kept; anything else becomes 1 minute, stored.
void AppSettings::migrateInactivityMinutes() {
    // Looks at the store, not at the option, so an absent value is replaced as well. A stored 10
    // stays, and a stored 7 becomes 1.
    const auto minutes = storedValue<std::int64_t>(environment_.defaults, audioInactivityAutoStopMinutes.key());
    if (minutes && std::ranges::find(inactivityMinutesTable, *minutes) != inactivityMinutesTable.end()) return;
    audioInactivityAutoStopMinutes.setLoaded(1);
    writeBack(audioInactivityAutoStopMinutes.key(), std::int64_t{1});
}

// A retired backend name becomes the one in use; the former English default target becomes zh-Hans.
void AppSettings::migrateTranslationChoice() {
    // A copy, because setLoaded() replaces the value that the next comparison needs. The store is
    // written only when the name really changed.
    const std::string backend = translationBackend.get();
    translationBackend.setLoaded(TranslationSupport::normalizedBackend(backend));
    if (translationBackend.get() != backend) writeBack(translationBackend.key(), translationBackend.get());

    // An absent value compares unequal to "en", so a target that was never stored stays unstored
    // here and translationTargetChosen() remains false.
    if (storedValue<std::string>(environment_.defaults, translationTargetLanguage.key()) == "en") {
        translationTargetLanguage.setLoaded(std::string(defaultTranslationTarget));
        writeBack(translationTargetLanguage.key(), std::string(defaultTranslationTarget));
    }
}

void AppSettings::migrateAnalyzerDiagnosticsMode() {
    // Only the store is filled in; the option keeps the value it has.
    if (storedValue<RecogniserDiagnosticsMode>(environment_.defaults, recogniserDiagnosticsMode.key())) return;
    writeBack(recogniserDiagnosticsMode.key(), storedForm(recogniserDiagnosticsMode.get()));
}

// Without a layout mode, the older lyrics switch chooses one, which is then stored.
void AppSettings::migrateSubtitleLayoutMode() {
    if (storedValue<SubtitleLayoutMode>(environment_.defaults, subtitleLayoutMode.key())) return;
    // With neither a mode nor the older switch stored, the result is bilingualCompare.
    const bool lyrics = storedValue<bool>(environment_.defaults, legacyLyricsLayoutKey).value_or(false);
    subtitleLayoutMode.setLoaded(lyrics ? SubtitleLayoutMode::lyrics : SubtitleLayoutMode::bilingualCompare);
    writeBack(subtitleLayoutMode.key(), storedForm(subtitleLayoutMode.get()));
}

// A red highlight reads as an error; such colours go back to the green default.
void AppSettings::migrateHighlightColor() {
    if (!isRedDominant(highlightColorHex.get())) return;
    highlightColorHex.setLoaded(defaultHighlightColorHex);
    writeBack(highlightColorHex.key(), storedForm(defaultHighlightColorHex));
}

// The single legacy font size and colour seed the source and translation ones that were never stored; translation
// text is drawn a little smaller.
void AppSettings::migrateSingleFontSettings() {
    const DefaultsStore& defaults = environment_.defaults;
    // These values are set but not stored, so they are worked out again at each load until
    // something stores the options.
    const std::int64_t legacyFontSize = storedValue<std::int64_t>(defaults, legacyFontSizeKey).value_or(24);
    if (!storedValue<std::int64_t>(defaults, sourceFontSize.key())) sourceFontSize.setLoaded(legacyFontSize);
    if (!storedValue<std::int64_t>(defaults, translationFontSize.key())) {
        // 24 gives 20.16, cut to 20. For small sizes the lower limit takes over: 11 gives 9.24,
        // cut to 9 and raised to 10.
        const auto scaled = static_cast<std::int64_t>(std::trunc(static_cast<double>(legacyFontSize) * 0.84));
        translationFontSize.setLoaded(std::max<std::int64_t>(scaled, 10));
    }
    if (!storedValue<std::uint32_t>(defaults, sourceFontColorHex.key())) {
        sourceFontColorHex.setLoaded(
            storedValue<std::uint32_t>(defaults, legacyFontColorHexKey).value_or(defaultFontColorHex));
    }
}

// An unknown option is replaced here but stays stored until validateRecognitionSelection() or the user assigns.
void AppSettings::normalizeLoadedRecognitionOption() {
    // Without a stored choice the option keeps its default, and there is nothing to normalise.
    if (!storedValue<std::string>(environment_.defaults, selectedRecognitionOptionID.key())) return;
    selectedRecognitionOptionID.setLoaded(
        ModelCatalog::normalizedRecognitionOptionID(selectedRecognitionOptionID.get()));
}

// The show-window shortcut needs a key: without a stored one it takes its default, stored. Toggle-record is always
// the bare space bar.
void AppSettings::migrateWindowAndRecordShortcuts() {
    const DefaultsStore& defaults = environment_.defaults;
    const auto windowKey = storedValue<std::int64_t>(defaults, shortcutToggleWindowKeyCode.key());
    if (windowKey && *windowKey != noKeyCode) {
        shortcutToggleWindowModifiers.setLoaded(
            storedValue<std::uint64_t>(defaults, shortcutToggleWindowModifiers.key()).value_or(0));
        // A stored integer that does not fit a key code reads as nothing here, so 13 takes its
        // place while the stored modifiers are kept.
        shortcutToggleWindowKeyCode.setLoaded(
            storedValue<std::uint16_t>(defaults, shortcutToggleWindowKeyCode.key()).value_or(13));
    } else {
        shortcutToggleWindowModifiers.setLoaded(commandModifier);
        shortcutToggleWindowKeyCode.setLoaded(13);
        writeBack(shortcutToggleWindowModifiers.key(), storedForm(commandModifier));
        writeBack(shortcutToggleWindowKeyCode.key(), storedForm(std::uint16_t{13}));
    }

    // Set whatever the store holds. The store is rewritten below only if it differs, and an absent
    // value counts as different, because an empty optional does not equal a number.
    shortcutToggleRecordModifiers.setLoaded(0);
    shortcutToggleRecordKeyCode.setLoaded(49);
    if (storedValue<std::int64_t>(defaults, shortcutToggleRecordKeyCode.key()) != 49 ||
        storedValue<std::int64_t>(defaults, shortcutToggleRecordModifiers.key()) != 0) {
        writeBack(shortcutToggleRecordModifiers.key(), storedForm(std::uint64_t{0}));
        writeBack(shortcutToggleRecordKeyCode.key(), storedForm(std::uint16_t{49}));
    }
}

// The level comes last and is assigned; without a stored one it is derived from the two legacy fields it replaced.
void AppSettings::loadDiagnosticsLevel() {
    if (const auto level = storedValue<DiagnosticsLevel>(environment_.defaults, diagnosticsLevel.key())) {
        // The assignment's effect also brings the two legacy fields into line with the stored
        // level.
        diagnosticsLevel = *level;
    } else {
        DiagnosticsLevel derived = DiagnosticsLevel::core;
        // With session diagnostics off the level is core, whatever recogniser mode was stored.
        if (sessionDiagnosticsEnabled.get()) {
            switch (recogniserDiagnosticsMode.get()) {
                case RecogniserDiagnosticsMode::fullRaw:
                    derived = DiagnosticsLevel::trace;
                    break;
                case RecogniserDiagnosticsMode::summary:
                    derived = DiagnosticsLevel::standard;
                    break;
                case RecogniserDiagnosticsMode::off:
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
    // The log gets the new level before the legacy fields are assigned, so whatever those
    // assignments set off is already logged at that level.
    LumenvaleLog::setLevel(diagnosticsLevel.get());
    syncLegacyDiagnosticsFields();
}

void AppSettings::didSetHistoryPlaybackDiagnostics() {
    // The event sink is optional; without one the change goes unreported.
    if (!environment_.runtimeEvent) return;
    const nlohmann::json fields = {
        {"enabled", historyPlaybackDiagnosticsEnabled.get()},
        {"diagnosticsLevel", std::string(storageName(diagnosticsLevel.get()))},
    };
    environment_.runtimeEvent("history.playbackDiagnostics.settingChanged", fields, true,
                           std::source_location::current());
}

void AppSettings::didSetSubtitleLayoutMode() {
    // The older switch knows only on and off, so every mode but lyrics is stored as false.
    writeBack(legacyLyricsLayoutKey, subtitleLayoutMode.get() == SubtitleLayoutMode::lyrics);
}

void AppSettings::didSetSelectedRecognitionOption() { environment_.preheater.preheatSelectedOptionIfNeeded(); }

// --- Shortcut, layout-mode and inactivity-slider rules ---

void AppSettings::migrateCopyShortcutDefaultsIfNeeded() {
    // Matches only the exact former default pair, so a shortcut the user changed is left alone.
    // The two modifier sets swap places: option and command move from the formatted copy to the
    // original copy. Afterwards the test no longer matches, so a later load does not swap them
    // back.
    if (shortcutCopyModifiers.get() == (optionModifier | commandModifier) && shortcutCopyKeyCode.get() == 8 &&
        shortcutCopyOriginalModifiers.get() == commandModifier && shortcutCopyOriginalKeyCode.get() == 8) {
        shortcutCopyModifiers = commandModifier;
        shortcutCopyOriginalModifiers = optionModifier | commandModifier;
    }
}

void AppSettings::normalizeShortcutModifiers() {
    for (const ShortcutFixedPart& part : shortcutFixedParts) part.impose(*this);
}

// The comparison layout needs a translation. The chosen mode itself is not changed, so it takes
// effect again once translation is on.
SubtitleLayoutMode AppSettings::effectiveSubtitleLayoutMode(bool translationEnabled) const {
    if (subtitleLayoutMode.get() == SubtitleLayoutMode::bilingualCompare && !translationEnabled) {
        return SubtitleLayoutMode::lyrics;
    }
    return subtitleLayoutMode.get();
}

void AppSettings::cycleSubtitleLayoutMode(bool translationEnabled) {
    std::vector<SubtitleLayoutMode> modes = {SubtitleLayoutMode::lyrics};
    // The order in this list is the order of the cycle. With translation off lyrics is the sole
    // entry, and the step below comes back to it.
    if (translationEnabled) modes.push_back(SubtitleLayoutMode::bilingualCompare);
    const auto current = std::ranges::find(modes, effectiveSubtitleLayoutMode(translationEnabled));
    const auto position = static_cast<std::size_t>(current - modes.begin());
    // The remainder wraps the last mode round to the first. A mode that is not in the list has a
    // position equal to the size, which still gives a valid index: (2 + 1) % 2 = 1.
    subtitleLayoutMode = modes[(position + 1) % modes.size()];
}

// 15 minutes is position 7. Minutes outside the table give position 1, which stands for 1 minute,
// the same fallback as in the migration.
int AppSettings::audioInactivityAutoStopSliderIndex(std::int64_t minutes) {
    const auto found = std::ranges::find(inactivityMinutesTable, minutes);
    if (found == inactivityMinutesTable.end()) return 1;
    return static_cast<int>(found - inactivityMinutesTable.begin());
}

// Rounds to the nearest position: 5.6 becomes 6 and gives 10 minutes. Infinities, NaN and
// positions outside 0...8 give 1 minute, so 8.5, which rounds to 9, does too.
std::int64_t AppSettings::audioInactivityAutoStopMinutesForSliderValue(double sliderValue) {
    if (!std::isfinite(sliderValue)) return 1;
    const double position = std::round(sliderValue);
    // The range is tested on the double, because casting a negative or too large one to an index
    // is undefined.
    if (!(position >= 0 && position < static_cast<double>(inactivityMinutesTable.size()))) return 1;
    return inactivityMinutesTable[static_cast<std::size_t>(position)];
}

// --- System-level settings ---

void AppSettings::syncLegacyDiagnosticsFields() {
    const DiagnosticsLevel level = diagnosticsLevel.get();
    const bool sessionDiagnostics = writesSessionDiagnostics(level);
    // The reverse of the derivation in loadDiagnosticsLevel(). Raw output is tested first, so it
    // wins over the summary when a level has both.
    const RecogniserDiagnosticsMode mode = expandsRecogniserRaw(level) ? RecogniserDiagnosticsMode::fullRaw
                                              : sessionDiagnostics   ? RecogniserDiagnosticsMode::summary
                                                                     : RecogniserDiagnosticsMode::off;
    // Compared first, so that a field which already agrees is not announced and stored again.
    if (sessionDiagnosticsEnabled.get() != sessionDiagnostics) sessionDiagnosticsEnabled = sessionDiagnostics;
    if (recogniserDiagnosticsMode.get() != mode) recogniserDiagnosticsMode = mode;
}

void AppSettings::validateRecognitionSelection() {
    auto normalized = ModelCatalog::normalizedRecognitionOptionID(selectedRecognitionOptionID.get());
    // Assigned, unlike the silent replacement at load, so the corrected option is stored and its
    // effect can preheat it.
    if (normalized != selectedRecognitionOptionID.get()) selectedRecognitionOptionID = std::move(normalized);
}

void AppSettings::applyTaskbarIcon() {
    sequence_.check();
    const bool show = showTaskbarIcon.get();
    environment_.windowSystem.setActivationPolicy(show ? WindowSystem::ActivationPolicy::regular
                                                    : WindowSystem::ActivationPolicy::accessory);
    if (show) environment_.windowSystem.activateIgnoringOtherApps();
}

void AppSettings::applyCaptureProtection() {
    sequence_.check();
    const bool isProtected = screenCaptureProtected.get();
    for (auto* window : environment_.windowSystem.windows()) {
        // The subtitle window is found by its title. The other windows, and this one once
        // protection is off, are set back to readOnly explicitly, so the call can be repeated
        // after each change.
        const bool hide = isProtected && window->title() == subtitleWindowTitle;
        window->setSharingType(hide ? WindowSystem::SharingType::none : WindowSystem::SharingType::readOnly);
    }
}

void AppSettings::applyLaunchAtLogin() {
    sequence_.check();
    const bool wanted = launchAtLogin.get();
    const auto status = environment_.loginItem.status();
    std::optional<LoginItemService::Error> failure;
    // The system is asked first, so that an item already in the wanted state is left alone. Any
    // status except enabled counts as not registered. A failure is logged, and the option keeps
    // the user's choice.
    if (wanted && status != LoginItemService::Status::enabled) {
        failure = environment_.loginItem.registerItem();
    } else if (!wanted && status == LoginItemService::Status::enabled) {
        failure = environment_.loginItem.unregisterItem();
    }
    if (failure) {
        LumenvaleLog::app().error([&] { return "Lumenvale launchAtLogin toggle failed: " + failure->description; });
    }
}

void AppSettings::adoptSystemLaunchAtLogin() {
    // Follows the system instead of changing it: setLoaded() does not run the option's effect, so
    // nothing is registered or unregistered here.
    launchAtLogin.setLoaded(environment_.loginItem.status() == LoginItemService::Status::enabled);
    writeBack(launchAtLogin.key(), launchAtLogin.get());
}

void AppSettings::applyKeepOnTop() {
    sequence_.check();
    for (auto* window : environment_.windowSystem.windows()) {
        if (window->title() != subtitleWindowTitle) continue;
        const bool onTop = keepOnTop.get();
        FloatingSubtitleWindowConfigurator::applyStacking(*window, onTop);
        // Without the raised level the window could drop behind others, so a visible one is
        // brought to the front. A hidden one stays hidden.
        if (!onTop && window->isVisible()) window->makeKeyAndOrderFront();
    }
}

// --- Translation target ---

void AppSettings::installedTranslationTargetsFound(std::vector<std::string> targets) {
    sequence_.check();
    // Sent before the list changes, as the name promises to observers.
    objectWillChange_.send();
    installedTranslationTargets.set(std::move(targets));
    const std::vector<std::string>& installed = *installedTranslationTargets.get();
    // A stored choice wins even if it is not installed, and an empty list gives nothing to choose
    // from.
    if (translationTargetChosen() || installed.empty()) return;
    const std::string preferred = translationTargetInstalled(defaultTranslationTarget)
                                      ? std::string(defaultTranslationTarget)
                                      : installed.front();
    // Left unstored, so it does not count as the user's choice and a later list can select again.
    // With "ja" as the sole installed target and no choice stored, "ja" is selected.
    if (preferred != translationTargetLanguage.get()) translationTargetLanguage.setUnstored(preferred);
}

bool AppSettings::translationTargetChosen() const {
    // A target counts as chosen when the store has one, whoever wrote it: a preset or the
    // migration from "en" makes this true as well.
    return storedValue<std::string>(environment_.defaults, translationTargetLanguage.key()).has_value();
}

bool AppSettings::translationTargetInstalled(std::string_view target) const {
    const auto& installed = installedTranslationTargets.get();
    // Until a list has been reported, no target counts as installed.
    return installed && std::ranges::find(*installed, target) != installed->end();
}

bool AppSettings::translationTargetSelectable(std::string_view target) const {
    // Before a list is known nothing is ruled out, so every target can be selected.
    return !installedTranslationTargets.get() || translationTargetInstalled(target) ||
           TranslationSupport::isSameLanguageTarget(target);
}

std::string AppSettings::presetTranslationTarget() const {
    const std::string& current = translationTargetLanguage.get();
    // The current target is kept only when the list is known, lacks the default and contains the
    // current one. In every other case the preset uses the default.
    if (installedTranslationTargets.get() && !translationTargetInstalled(defaultTranslationTarget) &&
        translationTargetInstalled(current)) {
        return current;
    }
    return std::string(defaultTranslationTarget);
}

// --- Presets, resets and the tuning snapshot ---

struct AppSettings::TuningProfile {
    // The presets below fill this struct by position, so a changed member order would silently
    // swap their numbers. An empty smoothPaceMS leaves the user's pace as it is.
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
    // The assignment stores the target, so from then on it counts as chosen and a new list of
    // installed targets no longer replaces it.
    translationTargetLanguage = presetTranslationTarget();
    softTranslationEnabled = profile.softTranslationEnabled;
    trueFreeze = true;
    freezeStableSeconds = profile.freezeStableSeconds;
    translationDrainTimeoutSeconds = profile.translationDrainTimeoutSeconds;
    duplicateCommitWindowSeconds = profile.duplicateCommitWindowSeconds;
    perfSampleIntervalSeconds = profile.perfSampleIntervalSeconds;
    recogniserEarlyFinalize = true;
    recogniserHistoryRefinement = true;
    // Its effect also aligns the two legacy diagnostics fields with this level.
    diagnosticsLevel = DiagnosticsLevel::standard;
    clauseLevelSegmentation = true;
    softCaptionEnabled = true;
    softCaptionStableSeconds = profile.softCaptionStableSeconds;
    subtitleReviewAutoReturnSeconds = 30;
}

// The one preset that also resets the recognition option, and the one that leaves the smoothing
// pace alone.
void AppSettings::applyInternalBetaRecommendedDefaults() {
    applyTuningProfile({true, std::nullopt, false, recommendedFreezeStableSeconds, 4.0, 4.0, 2.0, 0.3});
}

// The one preset with soft translation. Its pace of 100 ms, drain timeout of 2.0 s and soft
// caption delay of 0.2 s are the shortest of the presets.
void AppSettings::applyLowLatencyProfile() { applyTuningProfile({false, 100, true, 0.35, 2.0, 3.0, 1.0, 0.2}); }

// Waits the longest: a pace of 150 ms, a drain timeout of 6.0 s, a duplicate window of 5.0 s and a
// soft caption delay of 0.45 s.
void AppSettings::applyStableTranslationProfile() {
    applyTuningProfile({false, 150, false, 1.0, 6.0, 5.0, 2.0, 0.45});
}

// Shares its drain, duplicate and soft caption times with the recommended defaults, but samples
// performance every 1.0 s instead of 2.0 s.
void AppSettings::applyStressTestProfile() { applyTuningProfile({false, 120, false, 0.6, 4.0, 4.0, 1.0, 0.3}); }

std::string AppSettings::currentTuningSummaryText() const {
    std::vector<std::string> lines = {"Lumenvale tuning snapshot", "profileDefault=内测推荐"};
    // The options add their own text in the order of options_, so that order is also the order of
    // the snapshot.
    for (const OptionSlot* option : options_) option->appendSnapshotLine(lines);
    std::string text;
    for (const auto& line : lines) {
        // The break goes before each line but the first, so the text does not end with one.
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

// The group is offered to every option, and the option itself decides whether it belongs to it.
void AppSettings::resetGroup(OptionReset group) {
    for (OptionSlot* option : options_) option->resetIn(group);
}

void AppSettings::resetSubtitleDefaults() { resetGroup(OptionReset::subtitle); }

void AppSettings::resetShortcutDefaults() { resetGroup(OptionReset::shortcuts); }

}  // namespace lumenvale
