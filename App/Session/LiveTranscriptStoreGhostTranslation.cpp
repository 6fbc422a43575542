// The session store's preview translation of the newest stable live text.
#include "App/Session/GhostTranslationCandidateProcessor.hpp"
#include "App/Session/GhostTranslationTaskCoordinator.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Translation/GhostTranslationPlanner.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

// Passes a row of gates before any work starts: previews on, an Apple backend, no committed
// translation running, a candidate found, and text that differs from the last preview source.
// Failing any gate but the first leaves a shown preview untouched.
void LiveTranscriptStore::pumpGhostTranslation(const BoundaryObservation& observation) {
    sequence_.check();
    const auto settings = translationSettings();
    if (!settings.softTranslationEnabled) {
        // Every partial comes here: withdraw only what is there, so previews off costs no extra refresh.
        const auto& runtime = translationRuntime_;
        // Any one of the three is enough: text on screen, a running task, or a remembered source.
        if (!ghostTranslationText.get().empty() || runtime.hasGhostTask() || !runtime.ghostSource().empty()) {
            cancelGhostTranslation();
        }
        return;
    }
    // Committed work always wins; a preview already shown stays until it is replaced or withdrawn.
    if (!TranslationSupport::isAppleBackend(settings.backend) || translationRuntime_.hasCommittedTask()) return;
    auto candidate = GhostTranslationPlanner::latestCandidate(observation, 2);
    if (!candidate) return;
    const std::string source(TranslationSupport::defaultSourceLanguage);
    TranslationRunContext context{settings.target, source,
                                  TranslationSupport::isSameLanguageTarget(settings.target, source)};
    const std::string key = GhostTranslationPlanner::normalizedKey(*candidate);
    // Compared by normalised key, so a partial that brings the same candidate again does not start
    // its translation anew. A candidate whose key is empty is dropped.
    if (key.empty() || key == GhostTranslationPlanner::normalizedKey(translationRuntime_.ghostSource())) return;
    // Must come before the next line, which moves the candidate away. The ID travels with the
    // task, tying its processing to this request.
    const Uuid requestID = translationRuntime_.beginGhostRequest(*candidate, settings.target);
    startGhostTranslationTask(std::move(*candidate), std::move(context), requestID);
}

void LiveTranscriptStore::startGhostTranslationTask(std::string candidate, TranslationRunContext context,
                                                    const Uuid& requestID) {
    GhostTranslationTaskCoordinator::start(
        translationRuntime_, requestID, std::move(candidate), std::move(context),
        [this, requestID](std::string text, TranslationRunContext runContext) {
            // The settings are handed over as a function, so the processor can read their values
            // while it runs and not just those from the start.
            return GhostTranslationCandidateProcessor::process(
                std::move(text), std::move(runContext), requestID, translationRuntime_,
                {[this](const TranslationObservation& observation) { appendTranslationObservation(observation); },
                 [this](const std::string& preview) {
                     // Set before the refresh, which reads this text to build the frame.
                     ghostTranslationText.set(preview);
                     refreshCaptionDisplay("translation.ghost.success");
                 },
                 [this] { return translationSettings(); }});
        });
}

// Acts on the task alone; the preview text is not touched here.
void LiveTranscriptStore::cancelGhostTranslationTask() { translationRuntime_.cancelGhostTask(); }

}  // namespace lumenvale
