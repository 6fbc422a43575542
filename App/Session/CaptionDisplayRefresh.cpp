// The session store's caption display refresh: the session's and the translation's state handed to the frame
// publisher.
#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "Core/Translation/TranslationPresentationBuilder.hpp"

namespace lumenvale {

// Session state is gathered here, before the call, while the translation state is passed as a
// callable and read only if and when the publisher asks for it. The optional patch goes through
// untouched.
void LiveTranscriptStore::Internals::refreshCaptionDisplay(
    std::string_view reason, const std::optional<LiveCaptionDisplayTranslationPatch>& translationPatch) {
    sequence_.check();
    // Static, so the text outlives the call: without a recognition feed the session state can
    // refer to it instead of to a temporary.
    static const std::string noNotice;
    const LiveCaptionFramePublisher::SessionState session{*core_,
                                                          failureLine_,
                                                          store_.clearedSegmentIDs.get(),
                                                          store_.statusMessage.get(),
                                                          store_.sessionPhase.get(),
                                                          store_.isListening.get(),
                                                          recognition_ ? recognition_->recognitionNotice() : noNotice,
                                                          recognition_ != nullptr && recognition_->soundHeard()};
    // The lambda captures this, so it reads the stores as they are at the moment it runs.
    framePublisher_.publish(reason, translationPatch, session, [this] {
        return LiveCaptionFramePublisher::TranslationState{
            TranslationPresentationBuilder::visibleGhostText(store_.ghostTranslationText.get(),
                                                             environment_.settings.softTranslationEnabled.get()),
            translation_->runtime().ghostSource(), translation_->subtitleStatus()};
    });
    // Armed after each refresh, whatever the publisher made of it, since no result of the
    // publisher is consulted.
    persistence_.armCheckpoint();
}

}  // namespace lumenvale
