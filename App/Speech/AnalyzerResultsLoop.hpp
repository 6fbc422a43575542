#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "App/Speech/AnalyzerPartialCoalescer.hpp"
#include "App/Speech/AnalyzerSession.hpp"
#include "Core/Caption/ASREvent.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Speech/RecogniserFinalReconcileCandidate.hpp"
#include "Core/Speech/RecogniserFinalReconcileDecisionRecord.hpp"
#include "Core/Speech/RecogniserFinalReconcileOutcome.hpp"
#include "Core/Speech/RecogniserRawResultRecord.hpp"
#include "Core/Speech/RecogniserResultMapping.hpp"
#include "Core/Speech/RecogniserSummaryRecord.hpp"
#include "Platform/Speech/SpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechTranscriptionResult.hpp"

namespace lumenvale {

// The live transcriber's results: one loop a session over the analyser's results. Each result is shown to the
// diagnostics callbacks first (summary, then raw record); a partial then waits in the coalescing window, and a
// final is checked against the last partial by the final-result reconciler and emitted with wall-clock times
// taken through the audio epoch. The session is touched in short locked sections only; callbacks run outside them.
class AnalyzerResultsLoop {
public:
    // The owner's callbacks, read at each use; the owner sets them before a session starts.
    struct Callbacks {
        const std::function<void(ASREvent)>& onEvent;
        const std::function<void(std::exception_ptr)>& onError;
        const std::function<void(const RecogniserRawResultRecord&)>& onRawResult;
        const std::function<void(const RecogniserSummaryRecord&)>& onSummaryResult;
        const std::function<void(const RecogniserFinalReconcileDecisionRecord&)>& onReconcileDecision;
    };

    struct Environment {
        Executor& tasks;
        TimerService& timers;
        const Clock& clock;
        AnalyzerSession& session;
        std::string localeIdentifier;
        double partialCoalesceWindowSeconds = 0;
        // The owner of this loop; its tasks hold it weakly and stop once it is gone.
        std::weak_ptr<const void> lifetime;
        Callbacks callbacks;
        // Tells the analyser that audio before an emitted final's end is no longer needed.
        std::function<void(double audioTime)> releaseAudioBefore;
    };

    explicit AnalyzerResultsLoop(Environment environment);

    // The loop of the session `generation`: ends at the end of the results, at their error (handed to onError),
    // or at the first result after the generation moved on.
    Task<void> run(std::shared_ptr<SpeechResultStream> results, std::uint64_t generation);

    // A partial waiting in the coalescing window is dropped, or emitted at once.
    void discardPendingPartial() { partials_.discard(); }
    void emitPendingPartialNow() { partials_.emitNow(); }

private:
    static Task<void> loop(std::weak_ptr<const void> lifetime, AnalyzerResultsLoop* self,
                           std::shared_ptr<SpeechResultStream> results, std::uint64_t generation);
    void handle(const SpeechTranscriptionResult& result);
    void handlePartial(const std::string& text, RecogniserFinalReconcileCandidate candidate,
                       const RecogniserResultMapping::RunAggregate& runs, double receivedAt);
    void withdrawPartial(double receivedAt);
    void handleFinal(const SpeechTranscriptionResult& result, const RecogniserFinalReconcileCandidate& candidate,
                     const RecogniserResultMapping::RunAggregate& runs, double receivedAt);
    void emitFinal(const SpeechTranscriptionResult& result, const RecogniserFinalReconcileOutcome& outcome,
                   double receivedAt);
    void emitPartial(std::string text, double timestamp);
    // Seconds of the monotonic clock that `work` took.
    double busySeconds(const std::function<void()>& work) const;

    Environment environment_;
    AnalyzerPartialCoalescer partials_;
};

}  // namespace lumenvale
