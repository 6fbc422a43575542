// The session store's side of recognition: the feed's wiring to the other concerns, and the calls its callers make
// handed on to the feed.
#include <utility>

#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"

namespace lumenvale {

// The callbacks capture this and the outputs are references into store_, so both Internals and the
// store must outlive the feed. core_ is dereferenced while the feed is being built and must exist
// by then. translation_ is only followed when a callback runs, so it has to be set before the
// engine's first commit is reported, not before this call.
std::unique_ptr<LiveRecognitionFeed> LiveTranscriptStore::Internals::makeRecognitionFeed() {
    // Outputs is filled by position, and liveHistoryText and latestBoundarySummary have the same
    // type: swapping those two would still compile and would publish the transcript as the
    // boundary summary.
    return std::make_unique<LiveRecognitionFeed>(
        LiveRecognitionFeed::Environment{environment_.mainExecutor, environment_.clock, environment_.settings,
                                         environment_.permissions, environment_.liveTranscriber, *core_,
                                         diagnostics_.perf(), diagnostics_.bridge()},
        LiveRecognitionFeed::Outputs{store_.clearedSegmentIDs, store_.liveHistoryText, store_.latestBoundarySummary,
                                     store_.hasVisibleSourceTextFlag},
        LiveRecognitionFeed::Wiring{
            .isListening = [this] { return store_.isListening.get(); },
            .phase = [this] { return store_.sessionPhase.get(); },
            .selectedSource = [this] { return store_.selectedSource.get(); },
            .statusMessage = [this] { return store_.statusMessage.get(); },
            .isFailureShown = [this] { return failureLine_.has_value(); },
            .forgetFailure = [this] { failureLine_.reset(); },
            .setStatus = [this](std::string text) { store_.statusMessage.set(std::move(text)); },
            .hideTranslation = [this] { store_.isTranslationVisible.set(false); },
            .refreshDisplay = [this](std::string_view reason) { refreshCaptionDisplay(reason); },
            .committed = [this] { translation_->kick(); },
            .boundaryDecided = [this](const BoundaryObservation& observation) { pumpGhostTranslation(observation); },
            .withdrawPreview = [this] { cancelGhostTranslation(); },
            .heard = [this] { inactivity_.noteRecognition(); },
            .level = [this](double level) { handleAudioLevel(level); },
            .refreshProbe = [this] { refreshPipelineProbe(); },
            .recordingStarted = [this](const RecordingMetadata& recording) { handleRecordingStarted(recording); },
            .recordingDiscarded = [this](const Uuid& id) { persistence_.recordings().forget(id); },
            .failed = [this](const std::string& message) { handlePipelineFailure(message); },
        });
}

// recognition_ must already hold a feed, as it is followed without a null test. The sequence check
// stands first so that it runs before the feed's main-executor state is touched.
void LiveTranscriptStore::Internals::updateLiveHistoryTextIfNeeded(bool force) {
    sequence_.check();
    recognition_->updateLiveHistoryTextIfNeeded(force);
}

void LiveTranscriptStore::Internals::handleSystemAudioSilent() {
    sequence_.check();
    recognition_->handleSystemAudioSilent();
}

// The message comes back into the store through the setStatus callback wired above, which moves
// its own copy into statusMessage.
void LiveTranscriptStore::Internals::showError(const std::string& message) {
    sequence_.check();
    recognition_->showError(message);
}

void LiveTranscriptStore::Internals::clearLive() {
    sequence_.check();
    recognition_->clearLive();
}

// Nothing is returned because the feed holds a reference to store_.hasVisibleSourceTextFlag as its
// output.
void LiveTranscriptStore::Internals::resyncVisibleSourceTextFlag() { recognition_->resyncVisibleSourceText(); }

// The caller gets a vector of its own, so changing it hides or reveals nothing in the feed.
std::vector<CaptionSegment> LiveTranscriptStore::Internals::visibleSourceSegments() const {
    return recognition_->visibleSourceSegments();
}

}  // namespace lumenvale
