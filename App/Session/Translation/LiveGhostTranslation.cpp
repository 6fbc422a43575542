/*
 * Decides when live text gets a preview and when that preview goes. The pump checks the settings,
 * picks a candidate and registers a request with the runtime; startTask then runs the candidate
 * processor, whose results come back through the wiring. The runtime's ghost source records which
 * text the current preview is for, and it is used both to skip repeats and to match committed
 * results.
 */
#include "App/Session/Translation/LiveGhostTranslation.hpp"

#include "App/Session/Translation/GhostTranslationCandidateProcessor.hpp"
#include "App/Session/Translation/GhostTranslationTaskCoordinator.hpp"
#include "Core/Translation/GhostTranslationPlanner.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

void LiveGhostTranslation::pump(const BoundaryObservation& observation) {
    const auto settings = wiring_.settings();
    if (!settings.softTranslationEnabled) {
        // Every partial comes here: withdraw only what is there, so previews off costs no extra refresh.
        if (wiring_.isShown() || runtime_.hasGhostTask() || !runtime_.ghostSource().empty()) withdraw();
        return;
    }
    // Committed work always wins; a preview already shown stays until it is replaced or withdrawn.
    if (!TranslationSupport::isApertiumBackend(settings.backend) || runtime_.hasCommittedTask()) return;
    auto candidate = GhostTranslationPlanner::latestCandidate(observation, 2);
    if (!candidate) return;
    const std::string source(TranslationSupport::defaultSourceLanguage);
    // The last field is the pass-through flag, set when the target is the source language itself.
    TranslationRunContext context{settings.target, source,
                                  TranslationSupport::isSameLanguageTarget(settings.target, source)};
    const std::string key = GhostTranslationPlanner::normalizedKey(*candidate);
    // Comparing normalized keys stops an observation that repeats the same text from starting
    // another request. An empty key has nothing to translate.
    if (key.empty() || key == GhostTranslationPlanner::normalizedKey(runtime_.ghostSource())) return;
    // The request copies the candidate's text before the next line moves it away, so this order
    // matters.
    const Uuid requestID = runtime_.beginGhostRequest(*candidate, settings.target);
    startTask(std::move(*candidate), std::move(context), requestID);
}

void LiveGhostTranslation::startTask(std::string candidate, TranslationRunContext context, const Uuid& requestID) {
    GhostTranslationTaskCoordinator::start(
        runtime_, requestID, std::move(candidate), std::move(context),
        [this, requestID](std::string text, TranslationRunContext runContext) {
            return GhostTranslationCandidateProcessor::process(
                std::move(text), std::move(runContext), requestID, runtime_,
                {[this](const TranslationObservation& observation) { wiring_.observe(observation); },
                 [this](const std::string& preview) { wiring_.show(preview, "translation.ghost.success"); },
                 [this] { return wiring_.settings(); }});
        });
}

void LiveGhostTranslation::withdraw() {
    // The task is cancelled before the source and text are cleared, so a late result is not put
    // back on an emptied preview.
    runtime_.cancelGhostTask();
    // The preview's text always matches itself, so this forgets its source and target.
    runtime_.clearGhostSourceIfMatches(std::string(runtime_.ghostSource()));
    wiring_.show(std::string(), "translation.ghost.clear");
}

// A committed sentence that does not match leaves the preview alone, since the preview then
// belongs to other text.
void LiveGhostTranslation::clearIfCommitted(const std::string& sourceText) {
    if (!runtime_.clearGhostSourceIfMatches(sourceText)) return;
    wiring_.show(std::string(), "translation.ghost.clearMatched");
}

}  // namespace lumenvale
