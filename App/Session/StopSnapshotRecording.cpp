// The stop-time window snapshot of a full diagnostics run: the window's state read on the main executor, its units,
// texts and files made on a worker.
#include <memory>

#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "Core/Caption/Logs/LiveCaptionStopSnapshotLog.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

// Fills the plain fields, hands the slow part to a worker, then comes back to note the result with
// the recorder. Outside a full diagnostics run it does nothing.
Task<void> LiveTranscriptStore::Internals::recordLiveCaptionStopSnapshot(const std::string& reason,
                                                                         bool completedTranslations) {
    if (!diagnostics_.recorder().isFullDiagnosticsRunning()) co_return;
    const auto& settings = environment_.settings;
    const bool translationEnabled = !TranslationSupport::isDisabledBackend(settings.translationBackend.get());

    // The window's state is read here; its units, texts and files are made on a worker, as ten thousand units make
    // ten megabytes of JSON.
    auto owned = std::make_shared<LiveCaptionStopSnapshot>();
    // `owned` lives in the coroutine frame, so this reference stays good across the suspension
    // below.
    LiveCaptionStopSnapshot& snapshot = *owned;

    const auto translationStatus = translation_->subtitleStatus();
    // A reference into the core's live state: it is read only before the co_await, since the
    // partial may be replaced while the worker runs.
    const auto& partial = core_->currentPartial.get();
    snapshot.capturedAt = environment_.clock.wallNow();
    // The parameter is a reference too, so its text is copied before the suspension.
    snapshot.reason = reason;
    snapshot.completedTranslations = completedTranslations;
    snapshot.pendingTranslations = translation_->hasPending();
    snapshot.isCommittedTranslating = translation_->runtime().hasCommittedTask();
    snapshot.sessionPhase = std::string(toString(store_.sessionPhase.get()));
    snapshot.configuredLayoutMode = std::string(toString(settings.subtitleLayoutMode.get()));
    // Depends on whether translation is enabled, so it can differ from the configured mode
    // recorded just above.
    snapshot.effectiveLayoutMode = std::string(toString(settings.effectiveSubtitleLayoutMode(translationEnabled)));
    snapshot.translationEnabled = translationEnabled;
    snapshot.translationBackend = settings.translationBackend.get();
    snapshot.translationTargetLanguage = settings.translationTargetLanguage.get();
    snapshot.swapCaptionOrder = settings.swapCaptionOrder.get();
    snapshot.committedCount = static_cast<int>(core_->committedSegments.get().size());
    snapshot.liveLeadingCount = static_cast<int>(core_->liveLeadingSentences.get().size());
    snapshot.softCaptionCount = static_cast<int>(core_->softCaptionSegments.get().size());
    // A partial of nothing but whitespace counts as none, yet its ID and revision are still
    // recorded.
    snapshot.hasCurrentPartial = !UnicodeText::trimmed(partial.sourceText).empty();
    snapshot.currentPartialID = partial.id.uuidString();
    snapshot.currentPartialRevision = partial.revision;
    snapshot.captionFrameUpdateRequests = framePublisher_.display().updateRequests();
    snapshot.captionFramePublishes = framePublisher_.display().publishedFrames();
    snapshot.statusMessage = store_.statusMessage.get();
    snapshot.translationStatusText = translationStatus.text;
    snapshot.translationStatusIncomplete = translationStatus.hasIncomplete;
    snapshot.translationRetryAvailable = translationStatus.canRetryIncomplete;
    // Both captures are evaluated here, before the offload, so the worker gets the visible
    // segments and the writer ready-made. The shared pointer keeps the snapshot alive for it even
    // if this coroutine goes away.
    auto build = [owned, visible = recognition_->visibleSourceSegments(),
                  write = diagnostics_.recorder().liveCaptionStopSnapshotWriter(owned)] {
        // The units have to be in the snapshot before the writer runs, as the writer was made for
        // this same object.
        LiveCaptionStopSnapshotLog::fillUnits(*owned, visible);
        return write();
    };
    // Until this returns the worker may be changing the snapshot, so nothing here touches it in
    // the meantime.
    const auto written = co_await offload(std::move(build));
    // After a cancellation the outcome is not noted and the pipeline metrics stay as they were.
    if (isCancelled()) co_return;
    diagnostics_.recorder().noteLiveCaptionStopSnapshot(snapshot, written);
    diagnostics_.recorder().updatePipelineMetrics(diagnostics_.mergedLivePerfStats());
}

}  // namespace lumenvale
