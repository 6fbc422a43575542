/*
 * Runs one preview attempt as a coroutine: it logs a start observation, asks whether the language
 * pair is available, translates, then logs the outcome and, on success, shows the text. A single
 * observation object is filled in along the way, so the start and end entries share a segment ID.
 * Other work can run during either co_await, so the request and the settings are checked again
 * afterwards. An attempt dropped by such a check leaves its start entry without an end entry.
 */
#include "App/Session/Translation/GhostTranslationCandidateProcessor.hpp"

#include <exception>

#include "App/Translation/TranslatorError.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale::GhostTranslationCandidateProcessor {

Task<void> process(std::string candidate, TranslationRunContext context, Uuid requestID,
                   LiveTranslationRuntime& runtime, Callbacks callbacks) {
    const Clock& clock = runtime.clock();
    const double startedAt = clock.wallNow();
    TranslationObservation observation;
    observation.phase = TranslationObservation::Phase::start;
    observation.scope = TranslationObservation::Scope::ghost;
    observation.t = startedAt;
    observation.segmentID = Uuid::random();
    observation.sourceText = candidate;
    observation.targetLanguage = context.target;
    if (callbacks.append) callbacks.append(observation);

    // Cancellation first: a cancelled task may have outlived the runtime.
    const auto isCurrent = [&] {
        if (isCancelled()) return false;
        if (!runtime.isCurrentGhostRequest(requestID, candidate, context.target)) return false;
        const LiveTranslationSettingsSnapshot now = callbacks.settings();
        return TranslationSupport::isApertiumBackend(now.backend) && now.softTranslationEnabled;
    };
    // The duration is wall time since the start entry, so it includes the availability check as
    // well as the translation.
    const auto finish = [&](TranslationObservation::Phase phase) {
        observation.phase = phase;
        observation.t = clock.wallNow();
        observation.durationSeconds = observation.t - startedAt;
        if (callbacks.append) callbacks.append(observation);
    };
    const auto succeed = [&](const std::string& text) {
        observation.translatedText = text;
        observation.translatedCharacters = static_cast<int>(UnicodeText::characterCount(text));
        finish(TranslationObservation::Phase::success);
        if (callbacks.setGhostTranslationText) callbacks.setGhostTranslationText(text);
    };
    const auto fail = [&](std::string error) {
        observation.error = std::move(error);
        finish(TranslationObservation::Phase::failure);
    };

    // Source and target are the same language, so the candidate itself becomes the preview and no
    // translator is needed.
    if (context.passThrough) {
        if (isCurrent()) succeed(candidate);
        co_return;
    }

    // The local shared pointer keeps the translator alive across both suspensions, even if the
    // runtime drops its own reference meanwhile.
    const std::shared_ptr<Translator> translator = runtime.translator();
    if (!translator) co_return;
    TranslationAvailabilityStatus status;
    try {
        status = co_await translator->availabilityStatus(context.sourceLanguage, context.target);
    } catch (...) {
        // An error from the availability check ends the attempt quietly, with no failure entry.
        co_return;
    }
    if (!isCurrent()) co_return;
    if (status == TranslationAvailabilityStatus::unsupported) {
        fail(TranslatorError::unsupportedPair(context.sourceLanguage, context.target).errorDescription());
        co_return;
    }

    // The exception is kept rather than handled in the catch block, so that cancellation and a
    // superseded request are ruled out before it is logged as a failure.
    std::exception_ptr failure;
    std::string translated;
    try {
        translated = co_await translator->translate(candidate, context.sourceLanguage, context.target);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isCancellation(failure)) co_return;
    if (!isCurrent()) co_return;
    // A failure goes to the log only; the preview text is left as it was.
    if (failure) {
        fail(TranslatorError::details(failure).message);
        co_return;
    }
    succeed(translated);
}

}  // namespace lumenvale::GhostTranslationCandidateProcessor
