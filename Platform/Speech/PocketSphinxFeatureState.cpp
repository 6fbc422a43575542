/*
 * Copies the cepstral-mean state out of a decoder's feature extractor and writes it back, so one
 * decoder can start utterances from a chosen mean. The captured vectors are the state's own
 * copies, so later decoding leaves them unchanged. Settling works on the live decoder instead,
 * turning its gathered sums into the mean it subtracts.
 */
#include "Platform/Speech/PocketSphinxFeatureState.hpp"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/feat.h>

#include <algorithm>

namespace lumenvale {

static_assert(sizeof(mfcc_t) == sizeof(float), "sphinxbase built with fixed-point features");

PocketSphinxFeatureState PocketSphinxFeatureState::capture(ps_decoder_s* decoder) {
    PocketSphinxFeatureState state;
    feat_t* features = ps_get_feat(decoder);
    const cmn_t* normaliser = features->cmn_struct;
    state.normalisation_ = static_cast<int>(features->cmn);
    if (normaliser) {
        const auto length = static_cast<std::size_t>(normaliser->veclen);
        state.mean_.assign(normaliser->cmn_mean, normaliser->cmn_mean + length);
        state.sum_.assign(normaliser->sum, normaliser->sum + length);
        state.frames_ = normaliser->nframe;
    }
    return state;
}

void PocketSphinxFeatureState::restore(ps_decoder_s* decoder) const {
    feat_t* features = ps_get_feat(decoder);
    features->cmn = static_cast<cmn_type_t>(normalisation_);
    cmn_t* normaliser = features->cmn_struct;
    // A state captured without a normaliser has empty vectors, so only the normalisation type is
    // restored.
    if (!normaliser || static_cast<std::size_t>(normaliser->veclen) != mean_.size()) return;
    std::copy(mean_.begin(), mean_.end(), normaliser->cmn_mean);
    std::copy(sum_.begin(), sum_.end(), normaliser->sum);
    normaliser->nframe = frames_;
}

void PocketSphinxFeatureState::restoreSeeded(ps_decoder_s* decoder, const std::vector<float>& mean) const {
    // Must run first: after the seeding it would overwrite the seeded mean. It also stands alone
    // when the mean's length does not fit.
    restore(decoder);
    cmn_t* normaliser = ps_get_feat(decoder)->cmn_struct;
    if (!normaliser || static_cast<std::size_t>(normaliser->veclen) != mean.size()) return;
    cmn_live_set(normaliser, mean.data());
}

void PocketSphinxFeatureState::settleRunningMean(ps_decoder_s* decoder, int minFrames, std::optional<int>& settledAt) {
    cmn_t* normaliser = ps_get_feat(decoder)->cmn_struct;
    // An empty settledAt equals no count, so the first call after a reset is not skipped. The zero
    // check prevents a division by zero when minFrames is 0 or less.
    if (!normaliser || normaliser->nframe < minFrames || normaliser->nframe <= 0 || settledAt == normaliser->nframe) {
        return;
    }
    // cmn_live_update's arithmetic, to the bit, without the log lines it formats every call.
    const auto frames = static_cast<mfcc_t>(normaliser->nframe);
    for (int i = 0; i < normaliser->veclen; ++i) normaliser->cmn_mean[i] = normaliser->sum[i] / frames;
    if (normaliser->nframe > CMN_WIN_HWM) {
        // Sum and count shrink together, so their quotient stays the mean while new frames weigh
        // more. The reciprocal is rounded to mfcc_t before multiplying; another order could change
        // the last bits.
        const mfcc_t scale = static_cast<mfcc_t>(1.0 / normaliser->nframe) * static_cast<mfcc_t>(CMN_WIN);
        for (int i = 0; i < normaliser->veclen; ++i) normaliser->sum[i] *= scale;
        normaliser->nframe = CMN_WIN;
    }
    // Taken after any shrinking, so the next call compares against the count really left in the
    // decoder.
    settledAt = normaliser->nframe;
}

int PocketSphinxFeatureState::framesGathered(ps_decoder_s* decoder) {
    const cmn_t* normaliser = ps_get_feat(decoder)->cmn_struct;
    return normaliser ? normaliser->nframe : 0;
}

}  // namespace lumenvale
