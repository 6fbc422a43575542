#include "App/Speech/RecogniserLagPolicy.hpp"

#include <algorithm>
#include <utility>

namespace lumenvale {

namespace {

// A full search that gave way before this many times the caught-up audio came back too soon; the wait before it
// comes back grows to at most the longest.
constexpr double fullSearchHeldTimes = 6;
constexpr double longestFullSearchWaitTimes = 24;

}  // namespace

RecogniserLagPolicy::RecogniserLagPolicy(double maxLagSeconds, double caughtUpAudioSeconds)
    : maxLag_(maxLagSeconds), caughtUpAudio_(caughtUpAudioSeconds), fullSearchWait_(caughtUpAudioSeconds) {}

RecogniserLagPolicy::Decision RecogniserLagPolicy::decide(double fedSeconds, double waitingSeconds,
                                                          bool sentencePauseBegins) {
    Decision decision;
    const double allowance = allowanceLeft(fedSeconds, waitingSeconds);
    decision.effort = judgeSearch(fedSeconds, waitingSeconds, allowance);
    const bool lateStart = sentencePauseBegins && waitingSeconds > keptUpLagSeconds() + allowance;
    if (waitingSeconds > maxLag_ + allowance || lateStart) {
        decision.skip = true;
        // The skip is said instead.
        if (heldAudioWaiting_) decision.heldAudioWaiting = heldAudioWaiting_ = false;
        return decision;
    }
    decision.caughtUpAfterSkipping = judgeCatchingUp(fedSeconds, waitingSeconds);
    decision.heldAudioWaiting = judgeHeldAudio(waitingSeconds, allowance);
    return decision;
}

double RecogniserLagPolicy::allowanceLeft(double fedSeconds, double waitingSeconds) {
    // Live audio never waits more than the bound behind the held audio that is left.
    if (!(catchUpAllowance_ > 0)) return 0;
    catchUpFed_ += fedSeconds;
    const double taken = std::max(catchUpFed_ - waitingSeconds, 0.0);
    const double allowance = std::max(catchUpAllowance_ - taken, 0.0);
    if (allowance <= 0) catchUpAllowance_ = 0;
    return allowance;
}

std::optional<SpeechSearchEffort> RecogniserLagPolicy::judgeSearch(double fedSeconds, double waitingSeconds,
                                                                   double allowance) {
    // Held audio the recogniser may take its time over is heard with the full search: only live audio behind it
    // counts towards the cheaper one.
    const double reduceAbove = maxLag_ / 2;
    if (!searchReduced_ && waitingSeconds > reduceAbove + allowance) {
        searchReduced_ = true;
        keptUpOnReducedSearch_ = 0;
        const bool cameBackTooSoon =
            fedSinceFullCameBack_ && *fedSinceFullCameBack_ < caughtUpAudio_ * fullSearchHeldTimes;
        fullSearchWait_ = cameBackTooSoon ? std::min(fullSearchWait_ * 2, caughtUpAudio_ * longestFullSearchWaitTimes)
                                          : caughtUpAudio_;
        fedSinceFullCameBack_.reset();
        return SpeechSearchEffort::reduced;
    }
    if (!searchReduced_) {
        if (fedSinceFullCameBack_) *fedSinceFullCameBack_ += fedSeconds;
        return std::nullopt;
    }
    keptUpOnReducedSearch_ = waitingSeconds <= keptUpLagSeconds() ? keptUpOnReducedSearch_ + fedSeconds : 0;
    if (keptUpOnReducedSearch_ < fullSearchWait_) return std::nullopt;
    searchReduced_ = false;
    fedSinceFullCameBack_ = 0.0;
    return SpeechSearchEffort::full;
}

std::optional<double> RecogniserLagPolicy::judgeCatchingUp(double fedSeconds, double waitingSeconds) {
    if (!behind_) return std::nullopt;
    keptUpAudio_ = waitingSeconds <= keptUpLagSeconds() ? keptUpAudio_ + fedSeconds : 0;
    if (keptUpAudio_ < caughtUpAudio_) return std::nullopt;
    behind_ = false;
    return std::exchange(skippedInStretch_, 0.0);
}

std::optional<bool> RecogniserLagPolicy::judgeHeldAudio(double waitingSeconds, double allowance) {
    // Held audio keeps the recogniser busy for a while: said once it waits more than keeping up leaves waiting, and
    // until the recogniser has taken it.
    const bool heldWaits = allowance > 0 && (heldAudioWaiting_ || waitingSeconds > keptUpLagSeconds());
    if (heldWaits == heldAudioWaiting_) return std::nullopt;
    heldAudioWaiting_ = heldWaits;
    return heldWaits;
}

void RecogniserLagPolicy::skipBegun() {
    behind_ = true;
    catchUpAllowance_ = 0;
    keptUpAudio_ = 0;
}

double RecogniserLagPolicy::skipped(double seconds, bool over) {
    skippedInStretch_ += seconds;
    if (over) keptUpAudio_ = 0;
    return skippedInStretch_;
}

void RecogniserLagPolicy::allowCatchUp(double seconds) {
    catchUpAllowance_ = std::max(seconds, 0.0);
    catchUpFed_ = 0;
}

void RecogniserLagPolicy::reset() { *this = RecogniserLagPolicy(maxLag_, caughtUpAudio_); }

}  // namespace lumenvale
