#include <utility>

#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Session/SystemAudioSilentStartPolicy.hpp"
#include "Core/Runtime/PostIfAlive.hpp"

namespace lumenvale {

// --- Wiring ---

void LiveTranscriptStore::configureTranscriberCallbacks() {
    auto& pipeline = *liveTranscriber_;
    // Each callback runs on its producer's thread, also after the store is gone: it copies the payload and hops to
    // the main executor, touching nothing of the store but the token and executor it holds.
    const auto postToMain = [&main = environment_.mainExecutor, token = alive_.token()](std::function<void()> work) {
        postIfAlive(main, token, std::move(work));
    };
    pipeline.onRecordingStarted = [this, postToMain](const RecordingMetadata& recording) {
        postToMain([this, recording] { handleRecordingStarted(recording); });
    };
    // Posted before the draining stop resumes on the main executor, so the stop saves no transcripts for it.
    pipeline.onRecordingDiscarded = [this, postToMain](const RecordingMetadata& recording) {
        postToMain([this, id = recording.id] { persistence_.recordings().forget(id); });
    };
    pipeline.onASREvent = [this, postToMain](const ASREvent& event) {
        postToMain([this, event] { handleASREvent(event); });
    };
    pipeline.onAppleRawResult = [this, postToMain](const AppleSpeechAnalyzerRawResultRecord& record) {
        postToMain([this, record] {
            if (auto* writer = recorder().appleRawWriter()) writer->append(record);
        });
    };
    pipeline.onAppleSummaryResult = [this, postToMain](const AppleSpeechAnalyzerSummaryRecord& record) {
        postToMain([this, record] {
            if (auto* writer = recorder().appleSummaryWriter()) writer->append(record);
        });
    };
    pipeline.onAppleFinalReconcile = [this, postToMain](const AppleFinalReconcileDecisionRecord& record) {
        postToMain([this, record] {
            if (auto* writer = recorder().appleReconcileWriter()) writer->append(record);
        });
    };
    pipeline.onAudioBufferInfo = [this, postToMain](double sampleRate) {
        postToMain([this, sampleRate] { recorder().noteAudioBuffer(sampleRate); });
    };
    pipeline.onLevel = [this, postToMain](double level) { postToMain([this, level] { handleLevelReport(level); }); };
    pipeline.onError = [this, postToMain](const std::string& message) {
        postToMain([this, message] { showError(message); });
    };
    pipeline.onSystemAudioSilent = [this, postToMain] { postToMain([this] { handleSystemAudioSilent(); }); };
    pipeline.onFailure = [this, postToMain](const std::string& message) {
        postToMain([this, message] { handlePipelineFailure(message); });
    };
}

// --- Recogniser events ---

void LiveTranscriptStore::handleASREvent(const ASREvent& event) {
    const double started = environment_.clock.monotonicNow();
    // Logged before the gate: the log keeps what the recogniser said, also what the session ignores.
    if (auto* writer = recorder().eventWriter()) writer->append(environment_.clock.wallNow(), event);
    LiveCaptionPerfCounters::addDuration(pipelinePerf_.asrDiagnosticsBusySeconds, pipelinePerf_.asrDiagnosticsMaxMS,
                                         environment_.clock.monotonicNow() - started);
    applyRecognition(event);
}

void LiveTranscriptStore::applyRecognition(const ASREvent& event) {
    sequence_.check();
    const double t0 = environment_.clock.monotonicNow();
    const bool isFinal = event.isFinal();
    auto& perf = pipelinePerf_;
    perf.asrEventCount += 1;
    (isFinal ? perf.asrFinalCount : perf.asrPartialCount) += 1;

    // While a stop drains the recogniser its finals still count; everything else after listening is dropped.
    const bool passes = isListening.get() || (isFinal && sessionPhase.get() == LiveSessionPhase::stopping);
    if (!passes) return;

    environment_.permissions.latch(&PermissionsManager::speech, PermissionsManager::speechKey,
                                   PermissionStatus::granted);
    inactivity_.noteRecognition();

    const double ingestStarted = environment_.clock.monotonicNow();
    core_->ingest(event);
    LiveCaptionPerfCounters::addDuration(perf.coreIngestBusySeconds, perf.coreIngestMaxMS,
                                         environment_.clock.monotonicNow() - ingestStarted);

    resyncVisibleSourceTextFlag();
    updateLiveHistoryTextIfNeeded(isFinal);
    refreshCaptionDisplay(isFinal ? "asr.final" : "asr.partial");
    LiveCaptionPerfCounters::addDuration(perf.asrMainBusySeconds, perf.asrMainMaxMS,
                                         environment_.clock.monotonicNow() - t0);
    refreshPipelineProbe();
}

void LiveTranscriptStore::updateLiveHistoryTextIfNeeded(bool force) {
    sequence_.check();
    const double now = environment_.clock.wallNow();
    if (!force && !liveHistoryText.get().empty() && now - liveHistoryTextLastUpdateWall_ < liveHistoryTextMinInterval)
        return;
    const double started = environment_.clock.monotonicNow();
    auto [text, characters] =
        liveHistoryTextBuilder_.build(core_->committedSegments.get(), core_->liveLeadingSentences.get(),
                                      core_->softCaptionSegments.get(), transcriptPartial());
    liveHistoryTextLastUpdateWall_ = now;
    auto& perf = pipelinePerf_;
    perf.liveHistoryTextBuilds += 1;
    LiveCaptionPerfCounters::addDuration(perf.liveHistoryTextBuildSeconds, perf.liveHistoryTextBuildMaxMS,
                                         environment_.clock.monotonicNow() - started);
    perf.liveHistoryTextCharacters = static_cast<double>(characters);
    if (text != liveHistoryText.get()) liveHistoryText.set(std::move(text));
}

void LiveTranscriptStore::handleLevelReport(double level) {
    handleAudioLevel(level);
    const std::string message = statusMessage.get();
    // Any level report proves that capture works, whichever source is captured.
    environment_.permissions.latch(&PermissionsManager::systemAudio, PermissionsManager::systemAudioKey,
                                   PermissionStatus::granted);
    if (!LiveCaptionUserMessages::isSilentMessage(message)) return;
    statusMessage.set(std::string());
    // Music may bring no recogniser event for a long time: the warning must leave the screen now.
    refreshCaptionDisplay("systemAudio.level");
}

void LiveTranscriptStore::handleSystemAudioSilent() {
    sequence_.check();
    auto message = SystemAudioSilentStartPolicy::warningMessageIfNeeded(environment_.permissions, selectedSource.get());
    if (!message) return;
    statusMessage.set(std::move(*message));
    refreshCaptionDisplay("systemAudio.silent");
}

void LiveTranscriptStore::refreshPipelineProbe() {
    if (diagnosticsBridge_.coordinator().isRunning()) recorder().updatePipelineMetrics(mergedLivePerfStats());
}

}  // namespace lumenvale
