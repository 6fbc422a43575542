/*
 * Transcribes a recording's whole file again, saves its text and word timeline, then tries to add
 * a translation. schedule lists one task per recording, runScheduled wraps run and takes the task
 * off the list, and run turns whatever transcribeAndSave returns or throws into a Status, which is
 * logged, stored and posted in that order. runningMutex_ guards running_ and cancelledByPerson_,
 * which callers and refinement tasks share; an id in that set is what tells a person's cancel from
 * a process that is leaving. The source text is saved before translation starts, so a failed
 * translation costs only the bilingual transcript.
 */
#include "App/Refinement/HistoryRefinementService.hpp"

#include <exception>
#include <memory>
#include <source_location>
#include <stdexcept>

#include "App/Refinement/FileTranscriptionPieceStore.hpp"
#include "App/Refinement/FileTranscriptionWordTimeline.hpp"
#include "App/Refinement/HistoryRefinementDiagnosticsSession.hpp"
#include "App/Refinement/HistoryRefinementPersistenceError.hpp"
#include "App/Speech/SpeechAnalyzerErrorText.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriberError.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

// The refinement's first lifecycle record. The audio's size is read here, on the refinement's own thread.
void recordStart(HistoryRefinementDiagnosticsSession& diagnostics, const HistoryRefinementService::Request& request) {
    std::error_code error;
    // The error_code overload does not throw for a missing file. That matters because run calls
    // this outside its try. On error it returns the largest uintmax_t, so the record below puts 0
    // in its place.
    const auto bytes = std::filesystem::file_size(request.audioPath, error);
    diagnostics.recordLifecycle("history.refine", "start", std::nullopt,
                                {{"recordingID", request.recordingID.uuidString()},
                                 {"audioPath", request.audioPath},
                                 {"optionID", request.recognitionOptionID},
                                 {"locale", request.localeIdentifier},
                                 {"translationBackend", request.translationBackend},
                                 {"translationTargetLanguage", request.translationTargetLanguage},
                                 {"audioByteCount", error ? std::uintmax_t{0} : bytes}});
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
        case HistoryRefinementService::Status::cancelled:
            return "cancelled";
    }
    // Only a value outside the four enumerators gets here. The switch has no default, so a
    // compiler can warn when a new status is left out.
    return "failed";
}

HistoryRefinementService::HistoryRefinementService(Environment environment) : environment_(std::move(environment)) {}

// Does nothing when the environment has no sink, so callers need no check of their own.
void HistoryRefinementService::event(std::string_view name, nlohmann::json fields, bool important) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, important, std::source_location::current());
}

// True when the save was written. A save that found its recording deleted meanwhile answers false, said in the
// runtime log and in the run's lifecycle as `skippedEvent`; a failed save throws.
bool HistoryRefinementService::wasSaved(RecordingTranscriptSaveOutcome outcome, const std::string& skippedEvent,
                                        const Request& request, HistoryRefinementDiagnosticsSession* diagnostics) const {
    switch (outcome) {
        case RecordingTranscriptSaveOutcome::saved:
            return true;
        case RecordingTranscriptSaveOutcome::skippedDeleted: {
            const std::string id = request.recordingID.uuidString();
            event(skippedEvent, {{"reason", "recordingDeleted"}, {"recordingID", id}}, false);
            if (diagnostics) {
                diagnostics->recordLifecycle(skippedEvent, "instant", std::nullopt,
                                             {{"reason", "recordingDeleted"}, {"recordingID", id}});
            }
            return false;
        }
        case RecordingTranscriptSaveOutcome::failed:
            break;
    }
    // Thrown after the source save, this reaches run and fails the whole refinement. Thrown after
    // the bilingual save, it is caught in translateAndSaveIfPossible and only the translation
    // counts as failed.
    throw HistoryRefinementPersistenceError::transcriptSidecarSaveFailed(request.recordingID);
}

std::int64_t HistoryRefinementService::elapsedMS(double since) const {
    return static_cast<std::int64_t>((environment_.clock.monotonicNow() - since) * 1000.0);
}

std::string HistoryRefinementService::sourceLanguage(std::string_view localeIdentifier) {
    // Only the beginning is compared, so "zh-TW" and "zh_CN" both give "zh-Hans", while "fr-FR"
    // and an empty identifier give "en".
    const std::string lowered = UnicodeText::lowercased(localeIdentifier);
    if (lowered.starts_with("zh")) return "zh-Hans";
    if (lowered.starts_with("ja")) return "ja";
    if (lowered.starts_with("ko")) return "ko";
    return "en";
}

// For example {" Hi ", "Salut"}, {"", " "}, {"Bye", ""} gives "Hi\nSalut\n\nBye": the blank pair
// vanishes and the last block has one line.
std::string HistoryRefinementService::bilingualText(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text;
    for (const auto& [source, translation] : pairs) {
        std::string block;
        for (const auto line : {UnicodeText::trimmed(source), UnicodeText::trimmed(translation)}) {
            if (line.empty()) continue;
            if (!block.empty()) block += '\n';
            block += line;
        }
        // Skipped before the separator is added, so a pair blank on both sides leaves no extra
        // empty lines.
        if (block.empty()) continue;
        if (!text.empty()) text += "\n\n";
        text += block;
    }
    return text;
}

void HistoryRefinementService::schedule(std::optional<Request> request, std::function<void()> finished) {
    if (!request) return;
    const Uuid id = request->recordingID;
    {
        // Kept only so that the person can cancel it, and so that one recording is never transcribed twice at once;
        // nothing waits for it. Held under the lock until it is listed, so that it finds itself there when it ends.
        std::unique_lock lock(runningMutex_);
        // A listed task that is already done does not block a new request. That covers one that
        // ended by an exception before runScheduled could take it off the list.
        if (const auto found = running_.find(id); found != running_.end() && !found->second.isDone()) {
            // Released first because `finished` may call schedule or cancel, and both take this
            // non-recursive mutex.
            lock.unlock();
            event("history.refine.schedule.refused", {{"recordingID", id.uuidString()}, {"reason", "alreadyRunning"}},
                  true);
            if (finished) finished();
            return;
        }
        event("history.refine.schedule",
              {{"recordingID", id.uuidString()},
               {"optionID", request->recognitionOptionID},
               {"locale", request->localeIdentifier}},
              false);
        // Queued on the catalog before any save of the refinement, and written before the process ends.
        environment_.catalog.setTranscriptionLater(id, Request::owed(*request));
        // Marked as waiting before the task exists, so that the begin and end made by run cannot
        // come ahead of it.
        if (environment_.progress) environment_.progress->wait(id);
        // A cancel that came too late to end the previous run as cancelled leaves its id here.
        // Without this the new run could be taken for one the person cancelled.
        cancelledByPerson_.erase(id);
        // The request is moved away here, which is why the id was copied at the top and the owed
        // entry was built from it above.
        running_[id] = spawn(environment_.tasks, runScheduled(this, std::move(*request), std::move(finished)));
    }
}

bool HistoryRefinementService::cancel(const Uuid& recordingID) {
    std::lock_guard lock(runningMutex_);
    const auto found = running_.find(recordingID);
    // True means only that the stop was asked for. A refinement already past its last chance to
    // notice still ends with its own status.
    if (found == running_.end() || found->second.isDone()) return false;
    // Noted under the same lock that run and recordOutcome take to read the set, so a task that
    // ends as cancelled through this call finds its id there.
    cancelledByPerson_.insert(recordingID);
    found->second.cancel();
    return true;
}

void HistoryRefinementService::recordOutcome(const Request& request, Status status, bool nothingRecognised) {
    // Left empty for finished, for skipped, and for a failure in which nothing was recognised;
    // storing the empty value clears what schedule had put in the entry.
    std::optional<RecordingTranscription> left;
    if (status == Status::cancelled) {
        std::lock_guard lock(runningMutex_);
        // The erase is also the test. 0 means no person asked for the cancel, so the pending entry
        // stays for the next run; 1 uses up the note. The lock ends with this block, before the
        // blocking catalog call.
        if (cancelledByPerson_.erase(request.recordingID) == 0) return;
        left = Request::owed(request);
        left->state = RecordingTranscription::State::cancelled;
    } else if (status == Status::failed && !nothingRecognised) {
        left = Request::owed(request);
        left->state = RecordingTranscription::State::failed;
    }
    // An exception let out here would skip notifyEnd and, in runScheduled, the removal from
    // running_ and the call to `finished`.
    try {
        (void)environment_.catalog.setTranscriptionBlocking(request.recordingID, left);
    } catch (const std::exception& error) {
        // The catalog is closing with the process: the entry stays owed and the next run does it again.
        event("history.refine.stateNotSaved", {{"recordingID", request.recordingID.uuidString()},
                                               {"error", error.what()}}, true);
    }
}

// The request and callback are taken by value so that they live in the coroutine frame after
// schedule has returned. `self` is a plain pointer, so the service has to outlive the tasks it
// spawned.
Task<void> HistoryRefinementService::runScheduled(HistoryRefinementService* self, Request request,
                                                  std::function<void()> finished) {
    const Uuid id = request.recordingID;
    // The returned status is not needed: run has already stored it and posted the notifications.
    co_await self->run(std::move(request));
    {
        // Taken off the list, and the lock released, before `finished` runs, so that the callback
        // can schedule the same recording again without being refused or blocking on the mutex.
        std::lock_guard lock(self->runningMutex_);
        self->running_.erase(id);
    }
    if (self->environment_.returnFreeMemory) self->environment_.returnFreeMemory();
    if (finished) finished();
}

Task<HistoryRefinementService::Status> HistoryRefinementService::run(Request request) {
    const double began = environment_.clock.monotonicNow();
    const std::string id = request.recordingID.uuidString();
    Status status = Status::finished;
    // Kept until after the try, so that success, failure and cancellation all pass through the
    // same closing steps below.
    std::exception_ptr failure;

    // The diagnostics of the live session that made the recording, when it kept a run.
    const auto runDirectory = environment_.catalog.diagnosticsRunURLBlocking(request.recordingID);
    // May be empty, so each use tests it first. The helpers get it as a plain pointer that can be
    // null; this frame stays the owner.
    auto diagnostics = HistoryRefinementDiagnosticsSession::make(request, runDirectory,
                                                                 {environment_.clock, environment_.runtimeEvent});
    if (diagnostics) recordStart(*diagnostics, request);
    bool nothingRecognised = false;
    // What an earlier run cut short (a quit, a crash) heard is not heard again.
    std::error_code sizeError;
    // An unreadable size becomes 0 instead of an exception, which would leave run before any
    // status was stored or posted.
    const auto audioBytes = std::filesystem::file_size(request.audioPath, sizeError);
    FileTranscriptionPieceStore pieces(environment_.catalog.paths().transcriptionPiecesURL(request.recordingID),
                                       {request.audioPath, sizeError ? 0 : audioBytes, request.localeIdentifier});
    pieces.open();
    // Asked only after open, and before this run adds pieces of its own, so the count is what an
    // earlier run left.
    if (pieces.earlierPieces() > 0) {
        event("history.refine.resumed", {{"recordingID", id}, {"pieces", pieces.earlierPieces()}}, false);
    }
    if (environment_.progress) environment_.progress->begin(request.recordingID);
    try {
        status = co_await transcribeAndSave(request, diagnostics.get(), pieces, began);
    } catch (const SpeechAnalyzerFileTranscriberError&) {
        // The status still becomes failed, but this flag keeps recordOutcome from storing a
        // failure and notifyEnd from posting recordingTranscriptionDidFail. transcribeAndSave
        // throws this same type when the text is blank.
        nothingRecognised = true;
        failure = std::current_exception();
    } catch (const CancellationError&) {
        // Sets no failure, so a cancellation is not reported as an error.
        status = Status::cancelled;
    } catch (...) {
        failure = std::current_exception();
    }
    // When the transcription returned, transcribeAndSave has already ended the progress. This call
    // is for the paths on which it threw, so end is called twice on the others.
    if (environment_.progress) environment_.progress->end(request.recordingID);
    if (failure) {
        // The transcript saved when the recording stopped stays as it was.
        status = Status::failed;
        reportFailure(request, failure, diagnostics.get(), began);
    }
    // Closes the diagnostics, so it has to come after reportFailure, which still writes to them.
    recordEnd(request, status, diagnostics.get(), began);
    {
        // Cut short by the process leaving, it is owed still, and goes on from its pieces next time.
        std::lock_guard lock(runningMutex_);
        // Looks the id up without removing it, and has to come before recordOutcome, which erases
        // it. In the other order a person's cancel would look like the process leaving, and the
        // pieces would be kept.
        if (status != Status::cancelled || cancelledByPerson_.contains(request.recordingID)) pieces.remove();
    }
    recordOutcome(request, status, nothingRecognised);
    // Comes after recordOutcome, so a listener that looks up the recording's entry finds the
    // outcome there, unless storing it failed.
    notifyEnd(request, status, nothingRecognised);
    co_return status;
}

Task<HistoryRefinementService::Status> HistoryRefinementService::transcribeAndSave(
    const Request& request, HistoryRefinementDiagnosticsSession* diagnostics, FileTranscriptionPieceStore& pieces,
    double began) {
    const auto result = co_await transcribeBesideLiveSessions(request, diagnostics, pieces);
    // Progress measures the hearing alone, so it ends before the saves and the translation.
    if (environment_.progress) environment_.progress->end(request.recordingID);
    if (diagnostics) diagnostics->recordFinalSegments(result.segments);
    const std::string sourceText = result.sourceText();
    // Thrown before any save, so blank text never replaces the transcript the recording already
    // has.
    if (UnicodeText::trimmed(sourceText).empty()) throw SpeechAnalyzerFileTranscriberError();
    const auto timeline = FileTranscriptionWordTimeline::build(result, request.recognitionOptionID);
    // The timeline may be missing. The text is then saved without one, and the logs carry an empty
    // kind.
    const std::string timelineKind = timeline ? timeline->timingKind : std::string();
    const auto outcome =
        environment_.catalog.saveRefinedSourceTranscriptBlocking(sourceText, timeline, request.recordingID);
    // The recording was deleted meanwhile, so there is nothing left to translate for. The caller
    // gets skipped, not failed.
    if (!wasSaved(outcome, "history.refine.source.skipped", request, diagnostics)) co_return Status::skipped;
    event("history.refine.source.done",
          {{"recordingID", request.recordingID.uuidString()},
           {"segments", result.segments.size()},
           {"elapsedMS", elapsedMS(began)},
           {"timelineKind", timelineKind}},
          false);
    if (diagnostics) diagnostics->recordSourceSaved(static_cast<int>(result.segments.size()), timelineKind);
    // Problems with the translation are handled inside, so finished means the source was saved,
    // whether or not a bilingual transcript followed.
    co_await translateAndSaveIfPossible(result, request, diagnostics);
    co_return Status::finished;
}

void HistoryRefinementService::reportFailure(const Request& request, const std::exception_ptr& failure,
                                             HistoryRefinementDiagnosticsSession* diagnostics, double began) {
    const std::string error = SpeechAnalyzerErrorText::describe(failure);
    event("history.refine.failed",
          {{"recordingID", request.recordingID.uuidString()},
           {"optionID", request.recognitionOptionID},
           {"locale", request.localeIdentifier},
           {"elapsedMS", elapsedMS(began)},
           {"error", error}},
          true);
    if (diagnostics) {
        diagnostics->recordLifecycle("history.refine.failed", "failure", std::nullopt,
                                     {{"error", error}, {"elapsedMS", elapsedMS(began)}});
    }
}

void HistoryRefinementService::recordEnd(const Request& request, Status status,
                                         HistoryRefinementDiagnosticsSession* diagnostics, double began) {
    if (status == Status::cancelled) {
        event("history.refine.cancelled",
              {{"recordingID", request.recordingID.uuidString()}, {"elapsedMS", elapsedMS(began)}}, false);
        if (diagnostics) diagnostics->recordLifecycle("history.refine.cancelled", "instant", std::nullopt, {});
    }
    if (!diagnostics) return;
    // A skipped refinement closes as "finished" too; wasSaved has already recorded why it was
    // skipped.
    const std::string closing = status == Status::failed      ? "failed"
                                : status == Status::cancelled ? "cancelled"
                                                              : "finished";
    // Pairs with the "start" from recordStart. Only a failed refinement ends with "failure"; a
    // cancelled one gets "finish", and its status field tells it apart. The duration is in
    // seconds, elapsedMS in milliseconds.
    diagnostics->recordLifecycle("history.refine", status == Status::failed ? "failure" : "finish",
                                 environment_.clock.monotonicNow() - began,
                                 {{"status", closing}, {"elapsedMS", elapsedMS(began)}});
    // Waits for the four logs on this background task; the refinement has nothing left to do.
    diagnostics->close(closing);
}

// Finished posts nothing. Skipped posts recordingRefinementDidFail alone, as does a run in which
// nothing was recognised. Any other failure, and a cancellation, first post their own notification
// and then that one as well.
void HistoryRefinementService::notifyEnd(const Request& request, Status status, bool nothingRecognised) {
    // Silence is no failure: the recording simply has no text.
    if (status == Status::failed && !nothingRecognised) {
        environment_.notifications.post(std::string(recordingTranscriptionDidFail), request.recordingID);
    }
    if (status == Status::cancelled) {
        if (environment_.progress) environment_.progress->markCancelled(request.recordingID);
        environment_.notifications.post(std::string(recordingTranscriptionWasCancelled), request.recordingID);
    }
    if (status != Status::finished) {
        environment_.notifications.post(std::string(recordingRefinementDidFail), request.recordingID);
    }
}

Task<SpeechAnalyzerFileTranscriptionResult> HistoryRefinementService::transcribeBesideLiveSessions(
    const Request& request, HistoryRefinementDiagnosticsSession* diagnostics, FileTranscriptionPieceStore& pieces) {
    // The transcription takes recognisers that make way for live sessions: a piece refused or asked back is heard
    // again once the backend has a recogniser free, and the others go on meanwhile.
    SpeechAnalyzerFileTranscriber::Environment transcription{environment_.speech, environment_.tasks,
                                                             environment_.blockingWork, environment_.clock,
                                                             environment_.runtimeEvent, true};
    const std::string id = request.recordingID.uuidString();
    // The id is copied into the callback, so the callback does not depend on the request. Without
    // a progress object no callback is set.
    if (auto* progress = environment_.progress) {
        transcription.onProgress = [progress, recording = request.recordingID](double heard, double total) {
            progress->update(recording, heard, total);
        };
    }
    // This callback and the next hold a reference to the store that run owns. It stays valid
    // because run is suspended until the transcription has returned.
    transcription.heardBefore = [&pieces](const FileTranscriptionPieces::Piece& piece) { return pieces.heard(piece); };
    // Whether keep succeeded is ignored: the results are stored for a later run, and this
    // transcription goes on either way.
    transcription.pieceHeard = [&pieces](const FileTranscriptionPieces::Piece& piece,
                                         const std::vector<FileTranscriptionPieces::TimedResult>& results) {
        (void)pieces.keep(piece, results);
    };
    transcription.onYielded = [this, id, diagnostics] {
        event("history.refine.yielded", {{"recordingID", id}}, false);
        if (diagnostics) diagnostics->recordLifecycle("history.refine.yielded", "instant", std::nullopt, {});
    };
    // Stays empty without diagnostics, so the transcriber is then given no callbacks to report to.
    std::optional<SpeechAnalyzerFileTranscriberDiagnostics> callbacks;
    if (diagnostics) callbacks = diagnostics->fileTranscriberDiagnostics();
    co_return co_await SpeechAnalyzerFileTranscriber::transcribe(std::move(transcription), request.audioPath,
                                                                 request.localeIdentifier, std::move(callbacks));
}

Task<void> HistoryRefinementService::translateAndSaveIfPossible(const SpeechAnalyzerFileTranscriptionResult& result,
                                                                const Request& request,
                                                                HistoryRefinementDiagnosticsSession* diagnostics) {
    const std::string id = request.recordingID.uuidString();
    // This skip and the same-language one below return normally and go only to the diagnostics,
    // not to the runtime log. The source saved before stands.
    if (!TranslationSupport::isApertiumBackend(request.translationBackend)) {
        if (diagnostics) {
            diagnostics->recordLifecycle("history.refine.translation.skipped", "instant", std::nullopt,
                                         {{"reason", "backendUnavailable"}, {"backend", request.translationBackend}});
        }
        co_return;
    }
    auto translator = environment_.makeTranslator ? environment_.makeTranslator() : nullptr;
    // The mapped language is used both for the comparison and for the translator, so a locale
    // outside zh, ja and ko counts as English from here on.
    const std::string source = sourceLanguage(request.localeIdentifier);
    const std::string& target = request.translationTargetLanguage;
    if (TranslationSupport::isSameLanguageTarget(target, source)) {
        if (diagnostics) {
            diagnostics->recordLifecycle("history.refine.translation.skipped", "instant", std::nullopt,
                                         {{"reason", "sameLanguage"},
                                          {"sourceLanguage", source},
                                          {"targetLanguage", target}});
        }
        co_return;
    }

    // Counts from here, so the elapsed times below cover translating and saving again but not the
    // transcription, unlike history.refine.source.done, which counts from the start of run.
    const double started = environment_.clock.monotonicNow();
    std::exception_ptr failure;
    try {
        // Tested inside the try, so a missing translator is reported as a failed translation,
        // while the skips above take precedence over it.
        if (!translator) throw std::logic_error("no translator");
        const auto pairs =
            co_await translateSegments(result, translator, source, target, diagnostics, environment_.clock);
        // The source transcript and timeline are written again with the bilingual one, so the three agree.
        const auto timeline = FileTranscriptionWordTimeline::build(result, request.recognitionOptionID);
        const auto outcome = environment_.catalog.saveRefinedTranscriptBlocking(
            result.sourceText(), bilingualText(pairs), timeline, request.recordingID);
        // False means the recording was deleted while it was being translated. wasSaved has logged
        // that, and the refinement still ends as finished.
        if (wasSaved(outcome, "history.refine.translation.skipped", request, diagnostics)) {
            event("history.refine.translation.done",
                  {{"recordingID", id},
                   {"segments", pairs.size()},
                   {"target", target},
                   {"elapsedMS", elapsedMS(started)}},
                  false);
            if (diagnostics) diagnostics->recordBilingualSaved(static_cast<int>(pairs.size()), target);
        }
    } catch (...) {
        // Let through, the exception would make run report the whole refinement as failed although
        // the source transcript is already saved.
        failure = std::current_exception();
    }
    if (failure) {
        // The refined source stands and the earlier bilingual transcript is kept.
        const std::string error = SpeechAnalyzerErrorText::describe(failure);
        event("history.refine.translation.failed",
              {{"recordingID", id}, {"target", target}, {"elapsedMS", elapsedMS(started)}, {"error", error}}, true);
        if (diagnostics) {
            diagnostics->recordLifecycle("history.refine.translation.failed", "failure", std::nullopt,
                                         {{"target", target}, {"error", error}, {"elapsedMS", elapsedMS(started)}});
        }
    }
}

// The translator and both languages are taken by value so that they survive each suspension in the
// coroutine frame. The result and the clock are references, kept alive by the caller awaiting this
// task.
Task<std::vector<std::pair<std::string, std::string>>> HistoryRefinementService::translateSegments(
    const SpeechAnalyzerFileTranscriptionResult& result, std::shared_ptr<Translator> translator,
    std::string sourceLanguage, std::string targetLanguage, HistoryRefinementDiagnosticsSession* diagnostics,
    const Clock& clock) {
    // One sentence at a time; the first failure discards the pairs so far, so the bilingual transcript is
    // replaced whole or not at all.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t index = 0; index < result.segments.size(); ++index) {
        std::string text(UnicodeText::trimmed(result.segments[index].text));
        if (text.empty()) continue;
        // The place among all segments, blank ones included: for "A", " ", "B" the positions are 0
        // and 2, though only two pairs result.
        const int position = static_cast<int>(index);
        if (diagnostics) diagnostics->recordTranslationStart(position, text, sourceLanguage, targetLanguage);
        const double started = clock.monotonicNow();
        std::string translated;
        try {
            translated = co_await translator->translate(text, sourceLanguage, targetLanguage);
        } catch (...) {
            if (diagnostics) {
                diagnostics->recordTranslationFailure(position, text, sourceLanguage, targetLanguage,
                                                      SpeechAnalyzerErrorText::describe(std::current_exception()),
                                                      clock.monotonicNow() - started);
            }
            // Rethrows the same exception, so translateAndSaveIfPossible can describe it again for
            // the failure of the whole translation.
            throw;
        }
        if (diagnostics) {
            diagnostics->recordTranslationSuccess(position, text, translated, sourceLanguage, targetLanguage,
                                                  clock.monotonicNow() - started);
        }
        // Moves both strings away, so it has to follow the success record, which still reads them.
        pairs.emplace_back(std::move(text), std::move(translated));
    }
    co_return pairs;
}

}  // namespace lumenvale
