/*
 * Turns the settings as they stand when a session starts into one recorder call, stop or start.
 * The level is read once, so whether a run is kept and whether it is full rest on the same value.
 */
#include "App/Session/Diagnostics/LiveSessionDiagnosticsCoordinator.hpp"

#include "Core/Caption/ModelCatalog.hpp"

namespace lumenvale {

LiveSessionDiagnosticsCoordinator::LiveSessionDiagnosticsCoordinator(
    std::unique_ptr<SessionDiagnosticsRecorder> recorder, const AppSettings& settings)
    : recorder_(std::move(recorder)), settings_(settings) {}

void LiveSessionDiagnosticsCoordinator::startIfNeeded(const AudioSource& source, std::string sourceName,
                                                      LiveAudioInactivityAutoStopConfiguration audioInactivityAutoStop) {
    const DiagnosticsLevel level = settings_.diagnosticsLevel.get();
    if (!writesCoreSessionRun(level)) {
        recorder_->stopWithoutExport();
        return;
    }
    // The fallback is evaluated even for a known ID, so the catalogue's list must not be empty.
    const auto option = ModelCatalog::recognitionOption(settings_.selectedRecognitionOptionID.get())
                            .value_or(ModelCatalog::recognitionOptions().front());
    recorder_->start(option.id, option.title, source, std::move(sourceName), audioInactivityAutoStop, 0,
                     writesSessionDiagnostics(level));
}

}  // namespace lumenvale
