// The session store's side of recognition: the feed's wiring to the other concerns, and the calls its callers make
// handed on to the feed.
#include <utility>

#include "App/Session/LiveRecognitionFeed.hpp"
#include "App/Session/LiveSessionTranslation.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"

namespace lumenvale {

// Gives the feed its services, the published fields it writes itself, and callbacks for what
// belongs to other parts. A commit wakes the translation, a boundary decision drives the ghost
// preview, recognised speech and audio levels reach the inactivity side, and a failure goes to
// handlePipelineFailure(). core_ must exist before this call because it is dereferenced here,
// whereas translation_ is only touched when a callback runs. The callbacks capture this, so the
// feed must not outlive the store.
std::unique_ptr<LiveRecognitionFeed> LiveTranscriptStore::makeRecognitionFeed() {
    return std::make_unique<LiveRecognitionFeed>(
        LiveRecognitionFeed::Environment{environment_.mainExecutor, environment_.clock, environment_.settings,
                                         environment_.permissions, environment_.liveTranscriber, *core_,
                                         diagnostics_.perf(), diagnostics_.bridge()},
        LiveRecognitionFeed::Outputs{clearedSegmentIDs, liveHistoryText, latestBoundarySummary,
                                     hasVisibleSourceTextFlag},
        LiveRecognitionFeed::Wiring{
            .isListening = [this] { return isListening.get(); },
            .phase = [this] { return sessionPhase.get(); },
            .selectedSource = [this] { return selectedSource.get(); },
            .statusMessage = [this] { return statusMessage.get(); },
            .isFailureShown = [this] { return failureLine_.has_value(); },
            .forgetFailure = [this] { failureLine_.reset(); },
            .setStatus = [this](std::string text) { statusMessage.set(std::move(text)); },
            .hideTranslation = [this] { isTranslationVisible.set(false); },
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

// Like the calls below that check the sequence, this has to come from the main executor. The
// recognition state lives in the feed, so a change in how events are handled belongs there.
void LiveTranscriptStore::applyRecognition(const ASREvent& event) {
    sequence_.check();
    recognition_->applyRecognition(event);
}

void LiveTranscriptStore::updateLiveHistoryTextIfNeeded(bool force) {
    sequence_.check();
    recognition_->updateLiveHistoryTextIfNeeded(force);
}

void LiveTranscriptStore::handleSystemAudioSilent() {
    sequence_.check();
    recognition_->handleSystemAudioSilent();
}

// failStart() also comes through here, after it has stopped the duration clock.
void LiveTranscriptStore::showError(const std::string& message) {
    sequence_.check();
    recognition_->showError(message);
}

// The feed's forgetFailure callback lets a clear drop the failure line as well, although the store
// holds it.
void LiveTranscriptStore::clearLive() {
    sequence_.check();
    recognition_->clearLive();
}

// Asks the feed rather than reading the published flag, which is one of the feed's outputs.
bool LiveTranscriptStore::hasVisibleSourceText() const { return recognition_->hasVisibleSourceText(); }

// For changes made to the captions outside the feed, as when resetTranscriptForNewSession()
// empties the core.
void LiveTranscriptStore::resyncVisibleSourceTextFlag() { recognition_->resyncVisibleSourceText(); }

// Returned by value, so the caller's list does not follow later captions.
std::vector<CaptionSegment> LiveTranscriptStore::visibleSourceSegments() const {
    return recognition_->visibleSourceSegments();
}

std::string LiveTranscriptStore::boundarySummary(const BoundaryObservation& observation) {
    return LiveRecognitionFeed::boundarySummary(observation);
}

}  // namespace lumenvale
