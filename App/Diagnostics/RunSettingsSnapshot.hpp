#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/Audio/AudioSource.hpp"
#include "App/Diagnostics/DiagnosticsRunContextSnapshots.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/LiveAudioInactivityAutoStopConfiguration.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Platform/System/DefaultsValue.hpp"

namespace lumenvale {

// What a diagnostics run records about the options it ran under: the settings.json document and the display
// settings of the live-caption log's "diagnostics.start" event. Read on the main thread.
namespace RunSettingsSnapshot {

inline constexpr int diagnosticsSchemaVersion = 3;
inline constexpr int liveSubtitleWindowMaxSegments = 16;
inline constexpr const char* runMode = "liveSession";
inline constexpr const char* resourceInterference =
    "single-engine live session; perf.csv is process-level and still includes UI/audio/translation";

// The run's own values, beside the settings store.
struct Run {
    std::string optionID;
    std::string optionTitle;
    AudioSource audioSource = AudioSource::systemAudio();
    std::string audioSourceName;
    LiveAudioInactivityAutoStopConfiguration audioInactivityAutoStop;
    bool capturesFullDiagnostics = false;
};

// {"recognition": {"engine", "provider"}}, the block every run file names the recogniser with.
nlohmann::json runtimeBlock();

// The 43 keys of settings.json; the app, host and internal-tools blocks are read afresh.
nlohmann::json document(const AppSettings& settings, const Run& run,
                        const DiagnosticsRunContext::WindowVisibilityLookup& windowVisible);

// The "display" block of settings.json and of the run's manifest: fonts, colours and backdrop (7 fields).
nlohmann::json appearanceFields(const AppSettings& settings);

// The display settings that every display record of a run carries (12 fields).
nlohmann::json displaySettingsFields(const AppSettings& settings);

// The settings fields of a "display.settingChanged" record: the display settings and every other option that the
// caption display log reads (14 fields).
DiagnosticsFieldMap displayRecordFields(const AppSettings& settings);

// The 15 display fields of the "diagnostics.start" live-caption event: the record's fields and the window's segment
// limit.
DiagnosticsFieldMap displaySnapshotFields(const AppSettings& settings);

// An option's written value as a diagnostics field keeps its kind: Boolean, integer, double or text.
DiagnosticsFieldValue fieldValue(const DefaultsValue& value);

}  // namespace RunSettingsSnapshot

}  // namespace lumenvale
