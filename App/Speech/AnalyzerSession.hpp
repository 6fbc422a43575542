#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Speech/AnalyzerEngineSnapshot.hpp"
#include "App/Speech/AnalyzerPerfCounters.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Speech/RecogniserFinalReconcileCandidate.hpp"
#include "Platform/Speech/SpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechAnalyzerAudioFormat.hpp"
#include "Platform/Speech/SpeechTranscriberConfiguration.hpp"

namespace lumenvale {

// The live transcriber's session behind its state lock: what runs (analyser, input stream, results task), the
// generation, the audio clock, the bookkeeping of the utterance in progress and the counters. Every read and
// change is one short section through `locked`; a section touches the state only, so the lock is never held while
// anything outside is called or another lock is taken.
class AnalyzerSession {
public:
    // What feeding needs of the session, taken in one section.
    struct InputSession {
        std::shared_ptr<AnalyzerInputStream> continuation;
        SpeechAnalyzerAudioFormat format;
        std::uint64_t generation = 0;
        std::shared_ptr<SpeechAnalyzer> analyzer;  // asked for a cheaper search while it is behind
    };
    // What a stop or a drain takes out of the session, to be ended after the lock is released.
    struct Teardown {
        std::shared_ptr<SpeechAnalyzer> analyzer;
        std::shared_ptr<AnalyzerInputStream> inputContinuation;
        std::optional<TaskHandle<void>> resultsTask;
    };

    struct State {
        std::shared_ptr<SpeechAnalyzer> analyzer;
        std::optional<SpeechTranscriberConfiguration> transcriber;
        std::shared_ptr<AnalyzerInputStream> inputCont;
        std::optional<TaskHandle<void>> resultsTask;
        std::optional<SpeechAnalyzerAudioFormat> analyzerFormat;
        double segmentStart = 0;  // seconds since 1970; the start of a final that carries no audio timing
        int revision = 0;         // of the last partial emitted since the last final
        std::uint64_t rawResultSequence = 0;
        // Counts sessions; a task of an earlier session stops acting once it has moved on.
        std::uint64_t generation = 0;
        std::vector<std::string> requestedSpeechOptionStrings;
        double audioEpoch = 0;       // seconds since 1970 when the first batch went in; 0 before
        double latestAudioTime = 0;  // seconds of converted audio handed to the analyser
        // The first early finalisation of a session always passes the audio step.
        double lastFinalizeRequestAudioTime = std::numeric_limits<double>::lowest();
        double lastFinalizeRequestWallTime = 0;
        double lastCancelRequestAudioTime = 0;
        std::shared_ptr<const RecogniserFinalReconcileCandidate> lastRecogniserPartialCandidate;
        std::optional<double> suppressedFinalsUntilAudioTime;  // analyser seconds
        AnalyzerPerfCounters perf;

        AnalyzerEngineSnapshot snapshot() const;
        // Present only while both the input stream and the analyser's format are.
        std::optional<InputSession> inputSession() const;
        // Counts a converted batch taken while `generation` was current; refused once that session or its input
        // has ended. The first batch recorded fixes the audio epoch: analyser time 0 is that moment.
        bool recordInput(double convertedAudioSeconds, std::size_t sourceFrames, std::uint64_t generation, double now);
        // Audio recorded as input was left out before the analyser heard it. The analyser is told of the gap and its
        // clock runs on across it, so the clock and the epoch stay as they are; only the counters change.
        void skipInput(double seconds, std::uint64_t generation);
        // Puts a new session in place of the earlier one (its results task is stored once it runs) and returns
        // the new generation; the tasks of the earlier session see the generation move on.
        std::uint64_t begin(SpeechTranscriberConfiguration configuration, std::shared_ptr<SpeechAnalyzer> newAnalyzer,
                            std::shared_ptr<AnalyzerInputStream> input, std::optional<SpeechAnalyzerAudioFormat> format,
                            std::vector<std::string> optionNames, double now);
        // Stop: the generation moves on and everything running is taken out.
        Teardown teardown();
        // The drain begins: the analyser and the input are taken out, while the generation and the results task
        // stay so that the last results are still delivered.
        Teardown beginDrain();
        // The drain ends: the generation moves on.
        void endDrain();
        // Forgets the last partial and the suppression window.
        void forgetReconcileState();
    };

    explicit AnalyzerSession(double now) { state_.segmentStart = now; }

    template <class F>
    auto locked(F&& section) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(section)(state_);
    }
    template <class F>
    auto locked(F&& section) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(section)(std::as_const(state_));
    }

    AnalyzerEngineSnapshot snapshot() const {
        return locked([](const State& state) { return state.snapshot(); });
    }

private:
    mutable std::mutex mutex_;
    State state_;
};

}  // namespace lumenvale
