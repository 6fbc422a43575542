/*
 * Transcribes a recording's audio file again, replaces its saved source transcript and word
 * timeline, and then tries to add a translation. A request passes from the scheduling call through
 * a spawned wrapper into the run, which transcribes, saves the source and only then hands the same
 * result to the translation step. Errors thrown by transcribing or by saving the source become a
 * status, an event and a notification, while errors from translating are only logged, because the
 * refined source is already stored by then. One shared instance, created explicitly before its
 * first use, holds the environment the steps work with.
 */
#include "App/History/HistoryRefinementService.hpp"

#include <exception>
#include <memory>
#include <source_location>
#include <stdexcept>

#include "App/History/FileTranscriptionWordTimeline.hpp"
#include "App/History/HistoryRefinementPersistenceError.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerErrorText.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerFileTranscriber.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerFileTranscriberError.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Runtime/TaskHandle.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

// The function-local static is built on first use, so it does not depend on the order in which
// other statics are initialised. It stays null until createShared fills it.
std::unique_ptr<HistoryRefinementService>& sharedInstance() {
    static std::unique_ptr<HistoryRefinementService> instance;
    return instance;
}

}  // namespace

std::string_view toString(HistoryRefinementService::Status status) {
    switch (status) {
        case HistoryRefinementService::Status::finished:
            return "finished";
        case HistoryRefinementService::Status::skipped:
            return "skipped";
        case HistoryRefinementService::Status::failed:
            return "failed";
    }
    // Reached only for a value outside the enumeration, which is reported as a failure.
    return "failed";
}

HistoryRefinementService::HistoryRefinementService(Environment environment) : environment_(std::move(environment)) {}

// Does not create the service on demand, since it has no environment to build one from; asking too
// early throws.
HistoryRefinementService& HistoryRefinementService::shared() {
    auto& instance = sharedInstance();
    if (!instance) throw std::logic_error("HistoryRefinementService::createShared has not run");
    return *instance;
}

// A second call destroys the earlier service, so references obtained before it must no longer be
// used.
HistoryRefinementService& HistoryRefinementService::createShared(Environment environment) {
    auto& instance = sharedInstance();
    instance = std::make_unique<HistoryRefinementService>(std::move(environment));
    return *instance;
}

// Without a runtimeEvent hook the event is dropped, so callers need not check for one.
void HistoryRefinementService::event(std::string_view name, nlohmann::json fields, bool important) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, important, std::source_location::current());
}

// The fraction is cut, not rounded: 1.2345 seconds since `since` give 1234.
std::int64_t HistoryRefinementService::elapsedMS(double since) const {
    return static_cast<std::int64_t>((environment_.clock.monotonicNow() - since) * 1000.0);
}

// Lowercasing first makes the prefix test ignore case, so "JA_JP" gives "ja". Every Chinese locale
// maps to "zh-Hans", and an identifier with none of the three prefixes, the empty one included,
// counts as English.
std::string HistoryRefinementService::sourceLanguage(std::string_view localeIdentifier) {
    const std::string lowered = UnicodeText::lowercased(localeIdentifier);
    if (lowered.starts_with("zh")) return "zh-Hans";
    if (lowered.starts_with("ja")) return "ja";
    if (lowered.starts_with("ko")) return "ko";
    return "en";
}

// Joins each pair as source line over translation line, with a blank line between pairs. The pairs
// ("Hi", "Hola"), ("", "") and ("Bye", "") give "Hi\nHola\n\nBye": an empty half leaves no stray
// line break and an empty pair no gap.
std::string HistoryRefinementService::bilingualText(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text;
    for (const auto& [source, translation] : pairs) {
        std::string block;
        for (const auto line : {UnicodeText::trimmed(source), UnicodeText::trimmed(translation)}) {
            if (line.empty()) continue;
            if (!block.empty()) block += '\n';
            block += line;
        }
        if (block.empty()) continue;
        if (!text.empty()) text += "\n\n";
        text += block;
    }
    return text;
}

// Without a request nothing is started and `finished` is not called either.
void HistoryRefinementService::schedule(std::optional<Request> request, std::function<void()> finished) {
    if (!request) return;
    event("history.refine.schedule",
          {{"recordingID", request->recordingID.uuidString()},
           {"optionID", request->recognitionOptionID},
           {"locale", request->localeIdentifier}},
          false);
    // Not kept: nothing waits for a refinement and nothing cancels it.
    spawn(environment_.tasks, runScheduled(this, std::move(*request), std::move(finished)));
}

// Takes the request and the callback by value, so the coroutine's frame owns them after schedule
// has returned.
Task<void> HistoryRefinementService::runScheduled(HistoryRefinementService* self, Request request,
                                                  std::function<void()> finished) {
    co_await self->run(std::move(request));
    // Runs for finished, skipped and failed alike, since run turns an error from transcribing or
    // saving into a status instead of passing it on.
    if (finished) finished();
}

Task<HistoryRefinementService::Status> HistoryRefinementService::run(Request request) {
    const double began = environment_.clock.monotonicNow();
    const std::string id = request.recordingID.uuidString();
    Status status = Status::finished;
    std::exception_ptr failure;
    try {
        // Lives in the coroutine frame, so it remains valid while the transcription below is
        // awaited.
        SpeechAnalyzerFileTranscriber::Environment transcription{environment_.speech, environment_.tasks,
                                                                 environment_.blockingWork, environment_.clock,
                                                                 environment_.runtimeEvent};
        const auto result = co_await SpeechAnalyzerFileTranscriber::transcribe(
            transcription, request.audioPath, request.localeIdentifier, std::nullopt);
        const std::string sourceText = result.sourceText();
        // A blank result takes the failure path before anything is saved; otherwise it would
        // replace an existing transcript with nothing.
        if (UnicodeText::trimmed(sourceText).empty()) throw SpeechAnalyzerFileTranscriberError();
        const auto timeline = FileTranscriptionWordTimeline::build(result, request.recognitionOptionID);
        // The source is saved before any translation begins, so a slow or failing translator
        // cannot cost the refined text.
        switch (environment_.catalog.saveRefinedSourceTranscriptBlocking(sourceText, timeline, request.recordingID)) {
            case RecordingTranscriptSaveOutcome::saved:
                event("history.refine.source.done",
                      {{"recordingID", id},
                       {"segments", result.segments.size()},
                       {"elapsedMS", elapsedMS(began)},
                       {"timelineKind", timeline ? timeline->timingKind : std::string()}},
                      false);
                // The awaited call borrows `result` and `request` from this frame. Status stays
                // finished when translating or saving the translation fails, because those errors
                // are caught there.
                co_await translateAndSaveIfPossible(result, request);
                break;
            // A recording deleted during the transcription is no error: nothing is translated and
            // the event is not marked important.
            case RecordingTranscriptSaveOutcome::skippedDeleted:
                status = Status::skipped;
                event("history.refine.source.skipped", {{"reason", "recordingDeleted"}, {"recordingID", id}}, false);
                break;
            // Thrown into the handler below, so a failed save is reported the same way as a failed
            // transcription.
            case RecordingTranscriptSaveOutcome::failed:
                throw HistoryRefinementPersistenceError::transcriptSidecarSaveFailed(request.recordingID);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The transcript saved when the recording stopped stays as it was.
        status = Status::failed;
        event("history.refine.failed",
              {{"recordingID", id},
               {"optionID", request.recognitionOptionID},
               {"locale", request.localeIdentifier},
               {"elapsedMS", elapsedMS(began)},
               {"error", SpeechAnalyzerErrorText::describe(failure)}},
              true);
    }
    // Posted for a skipped run as well as a failed one, with the recording's id so that listeners
    // can tell which row it concerns.
    if (status != Status::finished) environment_.notifications.post(std::string(recordingRefinementDidFail),
                                                                    request.recordingID);
    co_return status;
}

// Adds the bilingual transcript to a source that is already saved. It returns silently when the
// backend or the language pair rules a translation out, and logs an event for every outcome after
// that.
Task<void> HistoryRefinementService::translateAndSaveIfPossible(const SpeechAnalyzerFileTranscriptionResult& result,
                                                                const Request& request) {
    if (!TranslationSupport::isAppleBackend(request.translationBackend)) co_return;
    auto translator = environment_.makeTranslator ? environment_.makeTranslator() : nullptr;
    const std::string source = sourceLanguage(request.localeIdentifier);
    const std::string& target = request.translationTargetLanguage;
    // Checked before the translator is needed, so a missing translator is no failure when source
    // and target are the same language.
    if (TranslationSupport::isSameLanguageTarget(target, source)) co_return;

    const std::string id = request.recordingID.uuidString();
    const double started = environment_.clock.monotonicNow();
    std::exception_ptr failure;
    try {
        // Thrown inside the try block, so a missing translator ends in the same failure event as a
        // translation that breaks off.
        if (!translator) throw std::logic_error("no translator");
        const auto pairs = co_await translateSegments(result, translator, source, target);
        // The source transcript and timeline are written again with the bilingual one, so the three agree.
        const auto timeline = FileTranscriptionWordTimeline::build(result, request.recognitionOptionID);
        switch (environment_.catalog.saveRefinedTranscriptBlocking(result.sourceText(), bilingualText(pairs), timeline,
                                                                   request.recordingID)) {
            case RecordingTranscriptSaveOutcome::saved:
                event("history.refine.translation.done",
                      {{"recordingID", id},
                       {"segments", pairs.size()},
                       {"target", target},
                       {"elapsedMS", elapsedMS(started)}},
                      false);
                break;
            // The recording can still be deleted while its sentences are being translated, hence
            // this second check after the source save succeeded.
            case RecordingTranscriptSaveOutcome::skippedDeleted:
                event("history.refine.translation.skipped", {{"reason", "recordingDeleted"}, {"recordingID", id}},
                      false);
                break;
            case RecordingTranscriptSaveOutcome::failed:
                throw HistoryRefinementPersistenceError::transcriptSidecarSaveFailed(request.recordingID);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing is rethrown, so run still answers finished and posts no failure.
    if (failure) {
        // The refined source stands and the earlier bilingual transcript is kept.
        event("history.refine.translation.failed",
              {{"recordingID", id},
               {"target", target},
               {"elapsedMS", elapsedMS(started)},
               {"error", SpeechAnalyzerErrorText::describe(failure)}},
              true);
    }
}

// Holds the translator through its own shared_ptr, which keeps it alive across every await;
// `result` is borrowed and must outlive the coroutine.
Task<std::vector<std::pair<std::string, std::string>>> HistoryRefinementService::translateSegments(
    const SpeechAnalyzerFileTranscriptionResult& result, std::shared_ptr<Translator> translator,
    std::string sourceLanguage, std::string targetLanguage) {
    // One sentence at a time; the first failure discards the pairs so far, so the bilingual transcript is
    // replaced whole or not at all.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& segment : result.segments) {
        std::string text(UnicodeText::trimmed(segment.text));
        // Blank segments get no pair, so the "segments" count in the translation event can be
        // lower than the one in the source event.
        if (text.empty()) continue;
        // `text` is moved into the pair only after the translation has come back, because the
        // translator needs it first.
        auto translated = co_await translator->translate(text, sourceLanguage, targetLanguage);
        pairs.emplace_back(std::move(text), std::move(translated));
    }
    co_return pairs;
}

}  // namespace lumenvale
