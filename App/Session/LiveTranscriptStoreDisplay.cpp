// The session store's caption display refresh: the session's and the translation's state handed to the frame
// publisher.
#include "App/Session/LiveRecognitionFeed.hpp"
#include "App/Session/LiveSessionTranslation.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Translation/TranslationPresentationBuilder.hpp"

namespace lumenvale {

void LiveTranscriptStore::refreshCaptionDisplay(std::string_view reason,
                                                const std::optional<LiveCaptionDisplayTranslationPatch>& translationPatch) {
    sequence_.check();
    // Collects the session values as they stand at this call, so callers must set the status line,
    // phase and cleared IDs before they refresh.
    const LiveCaptionFramePublisher::SessionState session{*core_,          failureLine_,        clearedSegmentIDs.get(),
                                                          statusMessage.get(), sessionPhase.get(), isListening.get()};
    // The translation state is passed as a function, leaving it to the publisher whether and when
    // to build it. The preview text goes through the soft translation setting there, read at that
    // moment.
    framePublisher_.publish(reason, translationPatch, session, [this] {
        return LiveCaptionFramePublisher::TranslationState{
            TranslationPresentationBuilder::visibleGhostText(ghostTranslationText.get(),
                                                             environment_.settings.softTranslationEnabled.get()),
            translation_->runtime().ghostSource(), subtitleTranslationStatusViewState()};
    });
}

// Goes through the recognition feed and not directly to the engine.
std::vector<CaptionSegment> LiveTranscriptStore::liveCaptionSourceSegments() const {
    return recognition_->visibleSourceSegments();
}

}  // namespace lumenvale
