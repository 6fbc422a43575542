#pragma once
#include <memory>
#include <string>

#include "App/Audio/AudioSource.hpp"
#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/LiveAudioInactivityAutoStopConfiguration.hpp"

namespace lumenvale {

// Decides at a session's start whether it keeps a full diagnostics run, a core run or none, and owns the recorder
// that keeps it. Main executor only.
class LiveSessionDiagnosticsCoordinator {
public:
    LiveSessionDiagnosticsCoordinator(std::unique_ptr<SessionDiagnosticsRecorder> recorder,
                                      const AppSettings& settings);

    SessionDiagnosticsRecorder& recorder() const { return *recorder_; }
    bool isRunning() const { return recorder_->runDir().has_value(); }

    // Level "off" closes an open run unexported; any other level opens a new run for the selected option (the
    // catalogue's first for an unknown one), full when the level writes session diagnostics.
    void startIfNeeded(const AudioSource& source, std::string sourceName,
                       LiveAudioInactivityAutoStopConfiguration audioInactivityAutoStop);

private:
    std::unique_ptr<SessionDiagnosticsRecorder> recorder_;
    const AppSettings& settings_;
};

}  // namespace lumenvale
