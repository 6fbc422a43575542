/*
 * Builds the callback that carries caption follow events into the live-caption log. The run and
 * its writer are looked up at every event, so a recorder made before a run opens starts logging
 * once it does.
 */
#include "App/Subtitle/LiveCaptionFollowEventRecorder.hpp"

#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Diagnostics/LiveCaptionObservationLog.hpp"
#include "App/Session/Diagnostics/LiveSessionDiagnosticsCoordinator.hpp"
#include "App/Session/Diagnostics/LiveDiagnosticsBridge.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"

namespace lumenvale {

CaptionFollowDriver::DiagnosticsRecorder LiveCaptionFollowEventRecorder::make(const LiveTranscriptStore& store,
                                                                              const Clock& clock) {
    // Both captures are references: the store and the clock must outlive every copy of the
    // recorder.
    return [&store, &clock](const std::string& name, const nlohmann::json& fields) {
        const LiveSessionDiagnosticsCoordinator& diagnostics = store.diagnosticsBridge().coordinator();
        if (!diagnostics.isRunning()) return;
        LiveCaptionObservationLog::Writer* writer = diagnostics.recorder().liveCaptionWriter();
        if (writer == nullptr) return;
        writer->append(name, clock.wallNow(), diagnosticsFieldMap(fields));
    };
}

}  // namespace lumenvale
