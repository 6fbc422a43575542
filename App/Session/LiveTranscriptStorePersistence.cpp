// The session store's transcript snapshot, stop-time save and later rewrites of the saved transcripts.
#include <filesystem>

#include "App/Recordings/HistoryWordTimeline.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Offload.hpp"
#include "Core/Runtime/TaskContext.hpp"
#include "Core/Translation/SessionTranscriptBuilder.hpp"

namespace lumenvale {

namespace {

LiveSessionTranscriptSnapshot transcriptSnapshotOf(const ChunkedList<CaptionSegment>& committed,
                                                   const std::vector<CaptionSegment>& leading,
                                                   const std::vector<CaptionSegment>& soft,
                                                   const CaptionSegment& partial) {
    return LiveSessionTranscriptSnapshot::of(SessionTranscriptBuilder::sourceText(committed, leading, soft, partial),
                                             SessionTranscriptBuilder::bilingualText(committed, leading, soft, partial));
}

}  // namespace

LiveSessionTranscriptSnapshot LiveTranscriptStore::exportTranscriptSnapshot() const {
    return transcriptSnapshotOf(core_->committedSegments.get(), core_->liveLeadingSentences.get(),
                                core_->softCaptionSegments.get(), transcriptPartial());
}

void LiveTranscriptStore::handleRecordingStarted(const RecordingMetadata& recording) {
    sequence_.check();
    const bool ownsSession = currentStartGeneration_.has_value() && pipelineStartGeneration_ == currentStartGeneration_;
    if (auto deletion = recordingTracker_.handleStarted(recording, isListening.get() && ownsSession))
        track(std::move(*deletion));
}

Task<bool> LiveTranscriptStore::persistTranscript() {
    const bool saved = co_await saveTranscriptSidecars();
    if (isCancelled()) co_return false;
    co_await scheduleRefinementAfterSave(saved);
    if (isCancelled()) co_return false;
    recordingTracker_.releaseCurrent();
    co_return saved;
}

Task<bool> LiveTranscriptStore::saveTranscriptSidecars() {
    // The captions are read here, before the first await. Building the texts and the timeline of an hour takes tens
    // of milliseconds, so a worker does it from copies (the committed list's copy shares its chunks, and the word
    // timings are shared until the engine changes them).
    struct Sidecars {
        LiveSessionTranscriptSnapshot snapshot;
        std::optional<HistoryWordTimeline> timeline;
    };
    auto build = [startedAt = recordingTracker_.currentStartedAt(),
                  optionID = environment_.settings.selectedRecognitionOptionID.get(),
                  committed = core_->committedSegments.get(), leading = core_->liveLeadingSentences.get(),
                  soft = core_->softCaptionSegments.get(), partial = transcriptPartial(),
                  words = core_->sharedWordEvents()] {
        return Sidecars{transcriptSnapshotOf(committed, leading, soft, partial),
                        HistoryWordTimeline::build(startedAt, optionID, committed.toVector(), *words)};
    };
    Sidecars sidecars = co_await offload(std::move(build));
    if (isCancelled()) co_return false;
    const bool saved = co_await recordingTracker_.saveTranscripts(std::move(sidecars.snapshot.sourceText),
                                                                  std::move(sidecars.snapshot.bilingualText),
                                                                  std::move(sidecars.timeline));
    if (isCancelled()) co_return false;
    co_return saved;
}

Task<void> LiveTranscriptStore::scheduleRefinementAfterSave(bool saved) {
    if (!saved) {
        event("history.refine.schedule.skipped", {{"reason", "transcriptPersistFailed"}}, true);
        co_return;
    }
    const auto& settings = environment_.settings;
    const std::string optionID = settings.selectedRecognitionOptionID.get();
    const auto recordingID = recordingTracker_.currentID();
    const auto audioPath = co_await recordingTracker_.currentAudioPath();
    if (isCancelled()) co_return;

    std::optional<HistoryRefinementService::Request> request;
    if (settings.appleAnalyzerHistoryRefinement.get() && recordingID && audioPath && !audioPath->empty()) {
        if (const auto option = ModelCatalog::recognitionOption(optionID)) {
            auto existsAt = [path = *audioPath] {
                std::error_code error;
                return std::filesystem::exists(path, error);
            };
            const bool audioExists = co_await offload(std::move(existsAt));
            if (isCancelled()) co_return;
            if (audioExists) {
                request = HistoryRefinementService::Request{*recordingID, *audioPath,
                                                            optionID,     option->engine.localeIdentifier,
                                                            settings.translationBackend.get(),
                                                            settings.translationTargetLanguage.get()};
            }
        }
    }
    if (environment_.scheduleRefinement) environment_.scheduleRefinement(std::move(request));
}

TaskHandle<void> LiveTranscriptStore::updatePersistedTranscriptIfStopped() {
    sequence_.check();
    // Once the stop saved this session's transcripts, what changes before it ends is written when it is idle.
    if (sessionPhase.get() == LiveSessionPhase::stopping && stopSavedTranscripts_) {
        transcriptChangedAfterStopSave_ = true;
        return {};
    }
    // Only a stopped session with a saved recording: while a stop drains, the last finished run and the last saved
    // recording still belong to an earlier session.
    const auto recordingID = recordingTracker_.lastSavedID();
    if (sessionPhase.get() != LiveSessionPhase::idle || !recordingID) return {};
    // Taken now: a session started before the task runs resets both.
    return track(runUpdatePersistedTranscript(*recordingID, exportTranscriptSnapshot()));
}

Task<void> LiveTranscriptStore::runUpdatePersistedTranscript(Uuid recordingID, LiveSessionTranscriptSnapshot snapshot) {
    const bool saved =
        co_await recordingTracker_.updateSavedTranscripts(recordingID, snapshot.sourceText, snapshot.bilingualText);
    if (isCancelled()) co_return;
    if (!saved) {
        event("recording.transcript.updateSnapshot.skipped", {{"reason", "transcriptPersistFailed"}}, true);
        co_return;
    }
    // A session started during the save has its own run by now.
    if (sessionPhase.get() == LiveSessionPhase::idle) diagnosticsBridge_.updateFinishedSnapshot(snapshot);
}

}  // namespace lumenvale
