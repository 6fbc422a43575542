// The recognition feed's wiring to the session's other concerns: what it reads of the session and whom it tells.
#include <utility>

#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"

namespace lumenvale {

// The reading callbacks fetch the store's value each time they are called, so a phase change
// between two recogniser events is seen by the second one. isFailureShown and forgetFailure work
// on the same failureLine_: once it is reset, the next question answers false.
std::unique_ptr<LiveRecognitionFeed> LiveTranscriptStore::Internals::makeRecognitionFeed() {
    // The designated initialisers must keep the order in which Wiring declares its fields. A field
    // left out would still compile as an empty std::function, and calling that throws
    // std::bad_function_call.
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
            .boundaryDecided =
                [this](const BoundaryObservation& observation) { translation_->pumpPreview(observation); },
            .withdrawPreview = [this] { translation_->withdrawPreview(); },
            .heard = [this] { inactivity_.noteRecognition(); },
            .level = [this](double level) { handleAudioLevel(level); },
            .refreshProbe = [this] { diagnostics_.refreshPipelineProbe(); },
            // Delivered on the main executor. Only the start that owns the session keeps the recording; one made
            // for a start that was stopped or superseded is deleted again.
            .recordingStarted =
                [this](const RecordingMetadata& recording) {
                    // Both tests are needed because a report can arrive late. If one start is
                    // stopped and another is listening when the first one's recording is reported,
                    // isListening is true again and only the ownership test makes keep false.
                    const bool keep = store_.isListening.get() && control_.pipelineBelongsToSession();
                    // handleStarted is called whether or not the recording is kept, since it is
                    // what hands back the deletion. That result lives only as long as this if
                    // statement, so it is moved into track; an empty one leaves nothing to track.
                    if (auto deletion = persistence_.recordings().handleStarted(recording, keep))
                        track(std::move(*deletion));
                },
            .recordingDiscarded = [this](const Uuid& id) { persistence_.recordings().forget(id); },
            .failed = [this](const std::string& message) { handlePipelineFailure(message); },
        });
}

}  // namespace lumenvale
