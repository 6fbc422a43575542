// The session store's side of a start: a new session's state, diagnostics and translation warm-up, and what a failed
// start leaves.
#include "App/Diagnostics/IdleMemorySentinel.hpp"
#include "App/Session/Control/AudioSourceDisplayName.hpp"
#include "App/Session/Control/RecognitionPermissionGate.hpp"
#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

// Runs without suspending, in an order that matters: the old session's state is emptied first,
// then the inactivity settings are fixed, then the diagnostics run opens, so the run begins with
// the new session's counters.
AudioSource LiveTranscriptStore::Internals::prepareListeningSession(const LiveSessionControlTrigger& trigger) {
    const AudioSource source = store_.selectedSource.get();
    environment_.idleMemorySentinel.stop("listen.start");
    startDurationTimer();
    resetTranscriptForNewSession();
    // Has to follow the reset, which calls forgetSession on the same object, and to precede the
    // dereference of sessionConfiguration() below, which relies on a session configuration being
    // there.
    inactivity_.freezeForSession();
    startDiagnostics(source);
    translation_->prepareLanguages("listen.start");

    const auto& settings = environment_.settings;
    const auto& configuration = *inactivity_.sessionConfiguration();
    // One set of fields serves both the event and the lifecycle record. A configuration without a
    // timeout is written as 0.0 seconds, so that field is a number either way.
    const auto fields = trigger.mergedInto({
        {"source", source.logName()},
        {"optionID", settings.selectedRecognitionOptionID.get()},
        {"translationBackend", settings.translationBackend.get()},
        {"translationTarget", settings.translationTargetLanguage.get()},
        {"diagnosticsLevel", std::string(storageName(settings.diagnosticsLevel.get()))},
        {"diagnosticsEnabled", settings.sessionDiagnosticsEnabled.get()},
        {"appleDiagnosticsMode", std::string(toString(settings.recogniserDiagnosticsMode.get()))},
        {"softCaptionEnabled", settings.softCaptionEnabled.get()},
        {"softCaptionStableSeconds", settings.softCaptionStableSeconds.get()},
        {"recordWhileCaptioning", settings.recordWhileCaptioning.get()},
        {"recordLosslessAudio", settings.recordLosslessAudio.get()},
        {"audioInactivityAutoStopMinutes", configuration.minutes},
        {"audioInactivityAutoStopSeconds", configuration.timeoutSeconds.value_or(0.0)},
    });
    event("listen.start.prepared", fields, true);
    diagnostics_.recorder().recordLifecycle("listen.start.prepared", RunLifecycleObservation::Phase::instant,
                                            std::nullopt, diagnosticsFieldMap(fields));
    // The source read at the top, so the caller goes on with the one that the diagnostics and the
    // log fields name.
    return source;
}

void LiveTranscriptStore::Internals::resetTranscriptForNewSession() {
    translation_->sessionStarts();
    core_->reset(environment_.clock.wallNow());
    recognition_->resetForNewSession();
    store_.isTranslationVisible.set(false);
    core_->resetCounters();
    persistence_.recordings().reset();
    persistence_.resetCheckpoints();
    translation_->withdrawPreview();
    inactivity_.forgetSession();
    diagnostics_.perf().reset();
    framePublisher_.resetDisplayCounters();
    // These two come last because they work from the state emptied above; run earlier, they could
    // bring the previous session's text back to the screen.
    recognition_->resyncVisibleSourceText();
    refreshCaptionDisplay("session.reset");
}

// Used by a session start and again after an engine swap, when the run that was open before the
// swap has been finished.
void LiveTranscriptStore::Internals::startDiagnostics(const AudioSource& source) {
    const auto configuration = inactivity_.configuration();
    std::string sourceName = AudioSourceDisplayName::name(source, store_.inputDevices.get());
    diagnostics_.bridge().coordinator().startIfNeeded(source, std::move(sourceName), configuration);
    // Nothing here sets a property of the store, so its observers are told by hand.
    store_.objectWillChange_.send();
}

// The result is the refusal's text for the user; none means that the start may go on.
Task<std::optional<std::string>> LiveTranscriptStore::Internals::requestStartPermissions(AudioSource source) {
    const auto refusal = co_await RecognitionPermissionGate::requestRequiredPermissions(
        environment_.permissions, source, environment_.settings.selectedRecognitionOptionID.get());
    if (!refusal) co_return std::nullopt;
    co_return refusal->localizedDescription();
}

// Without `present` the recording is discarded and the method ends there: no error is shown, and
// the duration clock and the diagnostics run are left as they are. With it the clock stops, the
// run is dropped, the error appears and a recording that exists is persisted.
Task<void> LiveTranscriptStore::Internals::handleFailedStart(std::string error, bool present) {
    inactivity_.disarm();
    if (!present) {
        co_await persistence_.recordings().discardCurrentRecordingIfAny();
        co_return;
    }
    durationClock_.stop();
    diagnostics_.recorder().discardCurrentRun();
    recognition_->showError(error);
    // The capture kept sound while the recogniser got ready: what was heard stays a recording of its own, listed
    // and transcribed by the refinement. A recording that heard nothing was already discarded by the recorder.
    auto& recordings = persistence_.recordings();
    if (!recordings.hasCurrentRecording()) co_return;
    // currentID() can be dereferenced only because of the hasCurrentRecording check just above.
    event("listen.start.failed.recordingKept", {{"recordingID", recordings.currentID()->uuidString()}}, true);
    co_await persistence_.persist(transcriptCaptions());
}

}  // namespace lumenvale
