#pragma once
#include <optional>

#include "Platform/Speech/SpeechAnalyzer.hpp"

namespace lumenvale {

// How far live audio may trail the recogniser, judged batch by batch from plain numbers: the audio waiting in its
// input, whether a sentence's pause has just begun, and the held audio it may take its time over.
// - Below a third of the bound waiting the recogniser keeps up.
// - Past half the bound the cheaper search is asked for; the full one again once it has kept up for
//   `caughtUpAudioSeconds` of audio. A full search that had to give way again soon after (a machine that only
//   keeps up on the cheaper one) waits twice as long each time before it comes back, so the sentences are not heard
//   on a search the machine cannot afford one after another.
// - Past the bound, or more than keeping up leaves waiting when a sentence's pause begins (the next sentence would
//   start late), a skip of whole utterances begins; caught up is said once it has kept up for `caughtUpAudioSeconds`
//   of audio after the skip.
// - Audio held while the recogniser got ready may wait beyond all of these while it is still unheard.
// Not thread-safe: its owner guards it.
class RecogniserLagPolicy {
public:
    // What to do with one batch, and what changed. Only changes are set.
    struct Decision {
        bool skip = false;  // leave the batch out and skip ahead across it and what waits
        std::optional<SpeechSearchEffort> effort;
        std::optional<bool> heldAudioWaiting;
        std::optional<double> caughtUpAfterSkipping;  // seconds left out in the stretch that ends
    };

    RecogniserLagPolicy(double maxLagSeconds, double caughtUpAudioSeconds);

    // Without a bound nothing is ever skipped or reduced.
    bool bounded() const { return maxLag_ > 0; }
    // Below this much waiting the recogniser counts as keeping up.
    double keptUpLagSeconds() const { return maxLag_ / 3; }

    // A batch of `fedSeconds` with `waitingSeconds` waiting once it is in (the batch counted unless the recogniser
    // waits for it).
    Decision decide(double fedSeconds, double waitingSeconds, bool sentencePauseBegins);
    // The skip `decide` asked for has begun: the stretch of being behind starts, and any held audio was left out.
    void skipBegun();
    // A step of the skip left out `seconds`; `over` when the recogniser goes on with the live audio. Returns the
    // seconds left out in the stretch so far.
    double skipped(double seconds, bool over);
    // The next `seconds` of audio were held while the recogniser got ready.
    void allowCatchUp(double seconds);
    void reset();

private:
    // What of the held audio is still unheard: the allowance shrinks by what the recogniser has taken since.
    double allowanceLeft(double fedSeconds, double waitingSeconds);
    std::optional<SpeechSearchEffort> judgeSearch(double fedSeconds, double waitingSeconds, double allowance);
    std::optional<double> judgeCatchingUp(double fedSeconds, double waitingSeconds);
    std::optional<bool> judgeHeldAudio(double waitingSeconds, double allowance);

    double maxLag_;
    double caughtUpAudio_;
    double catchUpAllowance_ = 0;
    double catchUpFed_ = 0;          // fed since the allowance was given
    bool heldAudioWaiting_ = false;  // reported
    bool behind_ = false;
    bool searchReduced_ = false;
    double keptUpOnReducedSearch_ = 0;  // audio fed since the reduced search last had little waiting
    double fullSearchWait_;             // what the reduced search must keep up for before the full one comes back
    std::optional<double> fedSinceFullCameBack_;
    double skippedInStretch_ = 0;
    double keptUpAudio_ = 0;  // fed since the last skip while little waited
};

}  // namespace lumenvale
