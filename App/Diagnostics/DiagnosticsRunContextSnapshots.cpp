/*
 * Turns settings, the chosen audio source and window visibility into JSON objects, built afresh
 * from the arguments with no state kept between calls. captureSnapshot nests the result of
 * audioSourceSnapshot and repeats two of its fields at the top level. Window state reaches
 * internalToolsSnapshot only through a lookup function, which windowVisibilityLookup builds over
 * the window system.
 */
#include "App/Diagnostics/DiagnosticsRunContextSnapshots.hpp"

#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale::DiagnosticsRunContext {

WindowVisibilityLookup windowVisibilityLookup(WindowSystem& windows) {
    // The returned function holds the window system by reference, so it must not be called once
    // `windows` is gone. The list is read at each call, so windows opened later are found too.
    return [&windows](std::string_view title) {
        for (const auto* window : windows.windows()) {
            // The first title match decides, even when it is hidden and a later window with the
            // same title is visible.
            if (window && window->title() == title) return window->isVisible();
        }
        return false;
    };
}

nlohmann::json translationSnapshot(const AppSettings& settings) {
    const std::string& backend = settings.translationBackend.get();
    const std::string& target = settings.translationTargetLanguage.get();
    return {
        {"backend", backend},
        {"targetLanguage", target},
        {"softTranslationEnabled", settings.softTranslationEnabled.get()},
        {"defaultSourceLanguage", std::string(TranslationSupport::defaultSourceLanguage)},
        {"sameLanguagePassthrough",
         TranslationSupport::isSameLanguageTarget(target, TranslationSupport::defaultSourceLanguage)},
        {"appleOfflineSupported", TranslationSupport::apertiumOfflineSupported},
        {"backendRunnable", TranslationSupport::canRunBackend(backend, target)},
        {"drainTimeoutSeconds", settings.translationDrainTimeoutSeconds.get()},
    };
}

nlohmann::json audioSourceSnapshot(const AudioSource& source, const std::optional<std::string>& displayName) {
    if (source.isSystemAudio()) {
        return {{"kind", "systemAudio"},
                {"displayName", displayName.value_or("系统声音")},
                {"usesSystemAudio", true},
                {"usesMicrophoneSource", false}};
    }
    const auto device = source.deviceID();
    nlohmann::json snapshot = {{"kind", "microphone"},
                               {"displayName", displayName.value_or(device ? "麦克风" : "系统默认麦克风")},
                               {"usesSystemAudio", false},
                               {"usesMicrophoneSource", true}};
    // A reader of "deviceID" must accept two forms: the device's own value, or the text "default"
    // when the source names no device.
    if (device) {
        snapshot["deviceID"] = *device;
    } else {
        snapshot["deviceID"] = "default";
    }
    return snapshot;
}

nlohmann::json captureSnapshot(const AppSettings& settings,
                               const LiveAudioInactivityAutoStopConfiguration& audioInactivityAutoStop,
                               const std::optional<AudioSource>& audioSource,
                               const std::optional<std::string>& audioSourceName) {
    // Without a timeout the seconds read 0.0, so the enabled flag is what tells that the stop is
    // off; the minutes are written either way.
    nlohmann::json snapshot = {
        {"recordWhileCaptioning", settings.recordWhileCaptioning.get()},
        {"recordLosslessAudio", settings.recordLosslessAudio.get()},
        {"sessionDiagnosticsEnabled", settings.sessionDiagnosticsEnabled.get()},
        {"audioInactivityAutoStopEnabled", audioInactivityAutoStop.timeoutSeconds.has_value()},
        {"audioInactivityAutoStopMinutes", audioInactivityAutoStop.minutes},
        {"audioInactivityAutoStopSeconds", audioInactivityAutoStop.timeoutSeconds.value_or(0.0)},
        {"audioInactivityActiveLevelThreshold", 0.01},
    };
    if (audioSource) {
        auto source = audioSourceSnapshot(*audioSource, audioSourceName);
        // Both fields are copied out before `source` is moved into the snapshot; after the move
        // they would be gone.
        snapshot["audioSourceKind"] = source["kind"];
        snapshot["audioSourceName"] = source["displayName"];
        snapshot["audioSource"] = std::move(source);
    }
    return snapshot;
}

nlohmann::json internalToolsSnapshot(const WindowVisibilityLookup& windowVisible) {
    // Calling an empty std::function throws, so a missing lookup counts as "not visible".
    const auto visible = [&](std::string_view title) { return windowVisible ? windowVisible(title) : false; };
    return {
        {"enabled", false},
        {"buildConfiguration", "release"},
        {"defaultEnabled", false},
        {"showOnLaunch", false},
        {"debugWindowVisible", visible("调试面板")},
        {"arenaWindowVisible", visible("竞技场")},
    };
}

}  // namespace lumenvale::DiagnosticsRunContext
