#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "App/Audio/AudioSource.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/LiveAudioInactivityAutoStopConfiguration.hpp"
#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

// The run-context snapshots that read the settings store or the application's windows (main thread); the build and
// host snapshots are in Core/Diagnostics/DiagnosticsRunContext.
namespace DiagnosticsRunContext {

// Whether the first application window with exactly this title is visible; false when there is none.
using WindowVisibilityLookup = std::function<bool(std::string_view title)>;
WindowVisibilityLookup windowVisibilityLookup(WindowSystem& windows);

// "backend", "targetLanguage", "softTranslationEnabled", "defaultSourceLanguage", "sameLanguagePassthrough",
// "appleOfflineSupported", "backendRunnable", "drainTimeoutSeconds".
nlohmann::json translationSnapshot(const AppSettings& settings);

// "kind", "displayName" (the given name or the source's fixed one), "usesSystemAudio", "usesMicrophoneSource" and,
// for a microphone, "deviceID" (its number, or "default" for the default input).
nlohmann::json audioSourceSnapshot(const AudioSource& source, const std::optional<std::string>& displayName);

// The recording and inactivity settings; with a source also "audioSource", "audioSourceKind", "audioSourceName".
nlohmann::json captureSnapshot(const AppSettings& settings,
                               const LiveAudioInactivityAutoStopConfiguration& audioInactivityAutoStop,
                               const std::optional<AudioSource>& audioSource,
                               const std::optional<std::string>& audioSourceName);

// The developer tools, always off in this build, and whether their two windows are visible.
nlohmann::json internalToolsSnapshot(const WindowVisibilityLookup& windowVisible);

}  // namespace DiagnosticsRunContext

}  // namespace lumenvale
