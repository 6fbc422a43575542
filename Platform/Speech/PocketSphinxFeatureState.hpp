#pragma once
#include <optional>
#include <vector>

struct ps_decoder_s;

namespace lumenvale {

// The adaptive part of a decoder's feature extraction: the cepstral-mean estimate it normalises with, how much
// audio that estimate rests on, and whether it normalises each whole utterance at once or by a running estimate
// (decoding in pieces switches a decoder to the running estimate for good). A decoder carries this from one
// utterance to the next, so what it heard before changes what it recognises; restoring the state captured right
// after loading makes it behave as if freshly loaded.
class PocketSphinxFeatureState {
public:
    static PocketSphinxFeatureState capture(ps_decoder_s* decoder);

    void restore(ps_decoder_s* decoder) const;
    // Restores the state, then gives the running estimate `mean` as if it had been heard for a few seconds.
    void restoreSeeded(ps_decoder_s* decoder, const std::vector<float>& mean) const;

    // Replaces a decoder's running estimate with the mean of the frames gathered for it, once there are at least
    // `minFrames`; left alone, a decoder waits for the end of an utterance (or eight seconds of speech) to do so.
    // `settledAt` keeps the frame count the last replacement left (empty after the state was restored or seeded);
    // with no frame gathered since, the replacement would change nothing, and it is skipped. The replacement is the
    // library's own arithmetic, done here: its update formats two log lines of numbers every call, log or no log.
    static void settleRunningMean(ps_decoder_s* decoder, int minFrames, std::optional<int>& settledAt);
    // How many frames of speech the running estimate rests on; the count grows to about eight seconds of speech, then
    // older frames fade.
    static int framesGathered(ps_decoder_s* decoder);

    // The current estimate, one value per cepstral coefficient (the first is the energy).
    const std::vector<float>& mean() const { return mean_; }

private:
    int normalisation_ = 0;
    std::vector<float> mean_;
    std::vector<float> sum_;
    int frames_ = 0;
};

}  // namespace lumenvale
