#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Speech/AnalyzerInput.hpp"
#include "Platform/Speech/SpeechAnalyzerAudioFormat.hpp"
#include "Platform/Speech/SpeechStream.hpp"
#include "Platform/Speech/SpeechTranscriptionResult.hpp"

namespace lumenvale {

using AnalyzerInputStream = SpeechStream<AnalyzerInput>;
using SpeechResultStream = SpeechStream<SpeechTranscriptionResult>;

// How hard the analyser searches: the full search, or a cheaper one that keeps up on less CPU at some cost in
// accuracy, for a session that has fallen behind.
enum class SpeechSearchEffort { full, reduced };

// One analyser session running one transcriber module. Every call is thread-safe and returns at once; the
// asynchronous ones report through their completion, which runs on the analyser's own thread (or at once on the
// caller's). Audio times are seconds of the analyser's clock, counted from the first sample of the input.
class SpeechAnalyzer {
public:
    using Completion = std::function<void(std::exception_ptr)>;  // null on success

    virtual ~SpeechAnalyzer() = default;

    // The transcriber's results, in order. The sequence ends after finishing, or with the error that stopped it.
    virtual std::shared_ptr<SpeechResultStream> results() = 0;

    // Loads what the session needs for input in `format` (absent: the analyser's own format).
    virtual void prepareToAnalyze(std::optional<SpeechAnalyzerAudioFormat> format, Completion done) = 0;
    // Starts reading `input`; completes once the session runs.
    virtual void start(std::shared_ptr<AnalyzerInputStream> input, Completion done) = 0;
    // Makes every result of the audio up to `audioTime` final.
    virtual void finalize(double audioTime, Completion done) = 0;
    // Audio before `audioTime` is no longer needed: later results leave out words that end before it.
    virtual void cancelAnalysis(double audioTime, std::function<void()> done) = 0;
    // Analyses the rest of the input up to its end, delivers the last results, then ends the results.
    virtual void finalizeAndFinishThroughEndOfInput(Completion done) = 0;
    // Drops whatever is not analysed yet and ends the results at once.
    virtual void cancelAndFinishNow(std::function<void()> done) = 0;
    // The search for the utterances that start from now on (the one under way keeps its own); an analyser with one
    // search only keeps it.
    virtual void setSearchEffort(SpeechSearchEffort) {}
};

}  // namespace lumenvale
