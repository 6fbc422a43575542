/*
 * Holds the steps a transcription session goes through, each meant to run inside a locked section,
 * as none of them locks by itself. After begin, feeding fetches an InputSession, works without the
 * lock and reports back with the generation it was given. The session ends through teardown, or
 * through beginDrain and later endDrain.
 */
#include "App/Speech/AnalyzerSession.hpp"

#include <algorithm>

namespace lumenvale {

AnalyzerEngineSnapshot AnalyzerSession::State::snapshot() const {
    return AnalyzerEngineSnapshot{generation,   audioEpoch, latestAudioTime,
                                  segmentStart, revision,   requestedSpeechOptionStrings};
}

std::optional<AnalyzerSession::InputSession> AnalyzerSession::State::inputSession() const {
    if (!inputCont || !analyzerFormat) return std::nullopt;
    return InputSession{inputCont, *analyzerFormat, generation, analyzer};
}

bool AnalyzerSession::State::recordInput(double convertedAudioSeconds, std::size_t sourceFrames,
                                         std::uint64_t batchGeneration, double now) {
    // Both tests are needed: a stop or restart during conversion changes the generation, whereas a
    // drain keeps it and only removes the input.
    if (batchGeneration != generation || !inputCont) return false;
    // A first batch of 0.5 s recorded at 1000 sets the epoch to 1000 and the audio time to 0.5;
    // later batches move only the latter.
    if (audioEpoch == 0) audioEpoch = now;
    latestAudioTime += convertedAudioSeconds;
    perf.convertedAudioSeconds += convertedAudioSeconds;
    perf.analyzerInputBatches += 1;
    perf.analyzerInputBatchFrames += static_cast<double>(sourceFrames);
    return true;
}

void AnalyzerSession::State::skipInput(double seconds, std::uint64_t batchGeneration) {
    // Written as a negation so that NaN is turned away along with zero and negative lengths.
    if (batchGeneration != generation || !(seconds > 0)) return;
    perf.analyzerInputSkips += 1;
    perf.analyzerInputSkippedSeconds += seconds;
}

std::uint64_t AnalyzerSession::State::begin(SpeechTranscriberConfiguration configuration,
                                            std::shared_ptr<SpeechAnalyzer> newAnalyzer,
                                            std::shared_ptr<AnalyzerInputStream> input,
                                            std::optional<SpeechAnalyzerAudioFormat> format,
                                            std::vector<std::string> optionNames, double now) {
    // Stopping counts as well: if this gives 5, teardown makes it 6 and the next session is 7.
    ++generation;
    segmentStart = now;
    revision = 0;
    rawResultSequence = 0;
    perf = AnalyzerPerfCounters{};
    audioEpoch = 0;
    latestAudioTime = 0;
    lastFinalizeRequestAudioTime = std::numeric_limits<double>::lowest();
    lastFinalizeRequestWallTime = 0;
    lastCancelRequestAudioTime = 0;
    forgetReconcileState();
    requestedSpeechOptionStrings = std::move(optionNames);
    transcriber = std::move(configuration);
    analyzer = std::move(newAnalyzer);
    inputCont = std::move(input);
    analyzerFormat = format;
    return generation;
}

AnalyzerSession::Teardown AnalyzerSession::State::teardown() {
    ++generation;
    // Exchanged rather than moved, because a moved-from optional still holds a value. A second
    // call hands out empty members.
    Teardown taken{std::exchange(analyzer, nullptr), std::exchange(inputCont, nullptr),
                   std::exchange(resultsTask, std::nullopt)};
    transcriber.reset();
    analyzerFormat.reset();
    forgetReconcileState();
    return taken;
}

AnalyzerSession::Teardown AnalyzerSession::State::beginDrain() {
    // The results task is copied, not taken, so the session keeps its handle until endDrain.
    Teardown taken{std::exchange(analyzer, nullptr), std::exchange(inputCont, nullptr), resultsTask};
    transcriber.reset();
    analyzerFormat.reset();
    return taken;
}

void AnalyzerSession::State::endDrain() {
    ++generation;
    resultsTask.reset();
    forgetReconcileState();
}

void AnalyzerSession::State::forgetReconcileState() {
    lastRecogniserPartialCandidate.reset();
    suppressedFinalsUntilAudioTime.reset();
}

}  // namespace lumenvale
