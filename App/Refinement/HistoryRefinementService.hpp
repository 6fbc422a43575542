#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "App/Refinement/HistoryRefinementRequest.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriptionResult.hpp"
#include "App/Translation/Translator.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Uuid.hpp"
#include "Platform/Speech/SpeechAnalyzerBackend.hpp"

namespace lumenvale {

class FileTranscriptionPieceStore;
class HistoryRefinementDiagnosticsSession;

// Posted with the recording's Uuid as payload when a refinement ends without saving a refined transcript (it
// failed, or the recording was deleted meanwhile), so that the history stops showing it as being transcribed.
inline constexpr std::string_view recordingRefinementDidFail = "recordingRefinementDidFail";
// Posted with the recording's Uuid when the person cancelled its transcription: nothing of it was saved.
inline constexpr std::string_view recordingTranscriptionWasCancelled = "recordingTranscriptionWasCancelled";
// Posted with the recording's Uuid when its transcription failed (not when it was skipped): no text came of it.
inline constexpr std::string_view recordingTranscriptionDidFail = "recordingTranscriptionDidFail";

// Transcribes a stopped or imported recording again as a whole file, replaces its source transcript and word
// timeline, then translates the result sentence by sentence and replaces its bilingual transcript. Each
// refinement runs on its own task, off the main executor, and owns everything it uses; several may run at once, but
// their transcriptions take the recogniser one at a time and make way for live sessions.
class HistoryRefinementService {
public:
    using Request = HistoryRefinementRequest;

    enum class Status { finished, skipped, failed, cancelled };

    struct Environment {
        SpeechAnalyzerBackend& speech;
        Executor& tasks;         // the refinements' tasks (production: a low-priority worker pool)
        Executor& blockingWork;  // decoding, model checks, file sizes
        const Clock& clock;
        NotificationCenter& notifications;
        // Where the refined transcripts are saved; the saves wait for the catalog on the refinement's thread.
        RecordingCatalog& catalog;
        RuntimeEventSink runtimeEvent;
        // A translator of its own for each refinement.
        std::function<std::shared_ptr<Translator>()> makeTranslator;
        // Run once each scheduled refinement has ended, however it ended: a whole-file decode leaves megabytes of
        // freed memory the allocator would otherwise keep (production: returns it to the system on a worker).
        std::function<void()> returnFreeMemory = {};
        // Where each transcription in flight tells how far it has got; none keeps no record.
        FileTranscriptionProgress* progress = nullptr;
    };

    explicit HistoryRefinementService(Environment environment);
    HistoryRefinementService(const HistoryRefinementService&) = delete;
    HistoryRefinementService& operator=(const HistoryRefinementService&) = delete;


    // Starts the refinement and returns at once; nothing happens without a request. `finished` is called once the
    // refinement has ended, however it ended, on the refinement's thread, after `returnFreeMemory`. The recording's
    // entry keeps that it is owed until the refinement has ended: one a quit or a crash cut short is run again by
    // the next run, which goes on from the pieces it had heard (FileTranscriptionPieceStore).
    //
    // A request for a recording whose refinement is still running is refused (logged, `finished` called at once):
    // one recording is transcribed once at a time, however often an index or a person asks.
    //
    // What the entry keeps afterwards: nothing once the transcript is saved (or the audio held no speech), "failed"
    // after a failure, "cancelled" after the person's cancel.
    void schedule(std::optional<Request> request, std::function<void()> finished = {});

    // One refinement in the caller's task.
    Task<Status> run(Request request);

    // Stops the scheduled refinement of a recording in flight (an import the person cancelled): what its pieces heard
    // is dropped and nothing is saved; the recording stays as it was. False when none is in flight.
    bool cancel(const Uuid& recordingID);

    // "zh…" → "zh-Hans", "ja…" → "ja", "ko…" → "ko", anything else "en" (case-insensitive).
    static std::string sourceLanguage(std::string_view localeIdentifier);
    // Blocks of trimmed source and translation lines, empty lines left out, separated by an empty line.
    static std::string bilingualText(const std::vector<std::pair<std::string, std::string>>& pairs);

private:
    static Task<void> runScheduled(HistoryRefinementService* self, Request request, std::function<void()> finished);
    Task<SpeechAnalyzerFileTranscriptionResult> transcribeBesideLiveSessions(
        const Request& request, HistoryRefinementDiagnosticsSession* diagnostics, FileTranscriptionPieceStore& pieces);
    Task<void> translateAndSaveIfPossible(const SpeechAnalyzerFileTranscriptionResult& result, const Request& request,
                                          HistoryRefinementDiagnosticsSession* diagnostics);
    static Task<std::vector<std::pair<std::string, std::string>>> translateSegments(
        const SpeechAnalyzerFileTranscriptionResult& result, std::shared_ptr<Translator> translator,
        std::string sourceLanguage, std::string targetLanguage, HistoryRefinementDiagnosticsSession* diagnostics,
        const Clock& clock);
    void event(std::string_view name, nlohmann::json fields, bool important) const;
    // Stores in the recording's entry what the ended refinement leaves owed.
    void recordOutcome(const Request& request, Status status, bool nothingRecognised);
    bool wasSaved(RecordingTranscriptSaveOutcome outcome, const std::string& skippedEvent, const Request& request,
                  HistoryRefinementDiagnosticsSession* diagnostics) const;
    std::int64_t elapsedMS(double since) const;

    Environment environment_;
    std::mutex runningMutex_;
    std::map<Uuid, TaskHandle<void>> running_;
    // Those the person cancelled; a refinement ended any other way (the process is leaving) stays owed.
    std::set<Uuid> cancelledByPerson_;
};

std::string_view toString(HistoryRefinementService::Status status);

}  // namespace lumenvale
