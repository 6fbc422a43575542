#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "App/Speech/AnalyzerAudioConverter.hpp"
#include "App/Speech/AnalyzerInputBatcher.hpp"
#include "App/Speech/AnalyzerInputSkip.hpp"
#include "App/Speech/AnalyzerSession.hpp"
#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Platform/Speech/AnalyzerInput.hpp"
#include "Platform/Speech/AudioPauseMeter.hpp"
#include "Platform/Speech/SpeechAnalyzerAudioFormat.hpp"

namespace lumenvale {

// The live transcriber's input: captured buffers of any format and size become batches of about `chunkSeconds`,
// each converted to the session's format and yielded into its input stream while the session that took it is
// still current. Owns the input lock (the batch being filled; one batching decision at a time) and the converter
// lock (one whole conversion at a time); takes the session's lock only for short reads and records, and never
// two of the three together. Batches are fed in the order they became ready, after the input lock is released.
//
// Live captions are worth little once they trail the speech by seconds: when a batch would leave the analyser
// (starved of CPU) more than `maxLagSeconds` of audio waiting in its input, it skips ahead by whole utterances
// (AnalyzerInputSkip): the one under way is heard to its end, later ones are left out until the analyser has caught
// up and a pause comes, and it is told where the utterance ended and how much was left out, so its clock stays the
// session's. A sentence that would begin with more than the kept-up lag (a third of the bound) waiting is left out
// the same way: begun late on a starved machine, it would come seconds after it was said, and the ones after it
// later still. Audio held for it while it got ready may wait longer while it is still unheard, so live audio never
// waits more than the bound behind it.
// A stretch of skipping is reported when it begins (and at each skip), and again once the analyser has kept up for
// `caughtUpAudioSeconds` of audio. Before it comes to skipping, an analyser with more than half the bound waiting is
// asked for its cheaper search, and for the full one again once it has kept up for `caughtUpAudioSeconds` of audio
// with little waiting: a little accuracy lost, rather than whole utterances. The lag lock guards that bookkeeping
// alone.
class AnalyzerInputFeeder {
public:
    // Whether the analyser is behind, the seconds of audio skipped in this stretch and the audio waiting when it
    // was last looked at.
    using LagChange = std::function<void(bool behind, double skippedSeconds, double waitingSeconds)>;
    // Whether audio held while the analyser got ready waits for it, more than it takes to keep up with.
    using HeldAudioChange = std::function<void(bool waiting)>;

    struct Environment {
        AnalyzerSession& session;
        const Clock& clock;
        RuntimeEventSink runtimeEvent;
        std::string localeIdentifier;  // for the flush event
        double chunkSeconds = 0;
        double maxLagSeconds = 0;  // 0: never skips
        double caughtUpAudioSeconds = 0;
        LagChange lagChanged;
        HeldAudioChange heldAudioChanged;
    };

    // Longest a skip waits for a pause to end the utterance under way, or to go on from: talk that never pauses, or
    // music, is cut where it stands then.
    static constexpr double longestSkipWaitSeconds = 10;

    explicit AnalyzerInputFeeder(Environment environment);

    // From the capture thread. A buffer that arrives while the session takes no input is dropped uncounted.
    void append(const AudioPCMBuffer& buffer);
    // Sends the partly filled batch now (stop and drain, before the session goes).
    void flush(const std::string& reason);
    // Forgets the partly filled batch (a new session).
    void clearBatch();
    // Forgets the converter; the next batch builds a new one.
    void forgetConverter();
    // The next `seconds` of audio were held while the analyser got ready: they may wait beyond the lag bound until
    // the analyser has taken them.
    void allowCatchUp(double seconds);

private:
    void enqueue(const AudioPCMBuffer& buffer);
    void feed(const AudioPCMBuffer& batch);
    std::optional<AnalyzerInput> convert(const AudioPCMBuffer& batch, const SpeechAnalyzerAudioFormat& format);
    // Feeds the batch, or, when it would leave more than the bound waiting, skips ahead across it and what waits.
    void keepUp(const AnalyzerSession::InputSession& input, AnalyzerInput batch);
    void yieldTimed(const AnalyzerSession::InputSession& input, std::span<AnalyzerInput> values);
    // Hands on what a step of the skip gives and reports what it left out.
    void skipStep(const AnalyzerSession::InputSession& input, AnalyzerInputSkip::Step step, bool begun,
                  double waitingBefore, double fedSeconds);
    // Meters the live audio; true when a sentence's pause has just begun in it.
    bool sentencePauseBegins(const AnalyzerInput& batch);

    Environment environment_;

    std::mutex inputLock_;
    AnalyzerInputBatcher batcher_;

    std::mutex converterLock_;
    std::unique_ptr<AnalyzerAudioConverter> converter_;  // reused while the capture format stays the same

    std::mutex lagLock_;
    double catchUpAllowance_ = 0;
    double catchUpFed_ = 0;  // fed since the allowance was given
    bool heldAudioWaiting_ = false;  // reported
    bool behind_ = false;
    bool searchReduced_ = false;
    double keptUpOnReducedSearch_ = 0;  // audio fed since the reduced search last had little waiting
    double skippedInStretch_ = 0;
    double keptUpAudio_ = 0;  // fed since the last skip while little waited
    AnalyzerInputSkip skip_;
    AudioPauseMeter livePauses_;  // the audio fed since the last skip, to see where a sentence may start
    double liveHeard_ = 0;
    double livePauseCountedAt_ = 0;  // a pause is judged once, when it begins
};

}  // namespace lumenvale
