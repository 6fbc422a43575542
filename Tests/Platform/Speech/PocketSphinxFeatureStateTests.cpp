/*
 * Runs the library's cmn_live_update and settleRunningMean from the same made-up state and
 * compares mean, sums and frame count exactly. Both write to the one normaliser inside the leased
 * decoder, so the state is loaded afresh before each and the library's results are copied out in
 * between.
 */
#include <gtest/gtest.h>
#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/feat.h>

#include <optional>
#include <vector>

#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/PocketSphinxFeatureState.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"

namespace lumenvale {
namespace {

// Settling the running mean gives what the library's own update gives, bit for bit: below the window's high-water
// mark (the mean only), above it (the sums fade to the window), and not at all before the least frame count.
TEST(PocketSphinxFeatureState, SettlingTheRunningMeanIsTheLibrarysUpdate) {
    PocketSphinxDecoderPool pool(1);
    auto lease = pool.acquire(*SpeechModelTable::modelFor("en-US"));
    ASSERT_NE(lease, nullptr);
    cmn_t* normaliser = ps_get_feat(lease->decoder())->cmn_struct;
    ASSERT_NE(normaliser, nullptr);
    const int length = normaliser->veclen;
    // Copied before any update, so that load can put the same starting mean back for each case.
    const std::vector<float> mean(normaliser->cmn_mean, normaliser->cmn_mean + length);
    // Each sum is the frame count times a value fixed by its index: at index 10 that value is 3.7
    // - 1.9 = 1.8, so 40 frames give a sum of about 72.
    const auto load = [&](int frames) {
        for (int i = 0; i < length; ++i) {
            normaliser->sum[i] = static_cast<float>(frames) * (0.37f * static_cast<float>(i) - 1.9f);
            normaliser->cmn_mean[i] = mean[static_cast<std::size_t>(i)];
        }
        normaliser->nframe = frames;
    };
    struct Case {
        int frames;
        int minFrames;
    };
    for (const Case& c : {Case{40, 50}, Case{50, 50}, Case{613, 50}, Case{801, 50}, Case{1777, 50}}) {
        SCOPED_TRACE(c.frames);
        load(c.frames);
        cmn_live_update(normaliser);
        const std::vector<float> libraryMean(normaliser->cmn_mean, normaliser->cmn_mean + length);
        const std::vector<float> librarySum(normaliser->sum, normaliser->sum + length);
        const int libraryFrames = normaliser->nframe;

        load(c.frames);
        std::optional<int> settledAt;
        PocketSphinxFeatureState::settleRunningMean(lease->decoder(), c.minFrames, settledAt);
        // Of the cases, just 40 frames falls below the minimum of 50 and must leave the mean and
        // count alone; exactly 50 already settles.
        if (c.frames < c.minFrames) {
            EXPECT_EQ(std::vector<float>(normaliser->cmn_mean, normaliser->cmn_mean + length), mean);
            EXPECT_EQ(normaliser->nframe, c.frames);
            EXPECT_FALSE(settledAt);
            continue;
        }
        EXPECT_EQ(std::vector<float>(normaliser->cmn_mean, normaliser->cmn_mean + length), libraryMean);
        EXPECT_EQ(std::vector<float>(normaliser->sum, normaliser->sum + length), librarySum);
        EXPECT_EQ(normaliser->nframe, libraryFrames);
        // The reported count is the one left after settling, which differs from the count loaded
        // when the sums have faded.
        EXPECT_EQ(settledAt, libraryFrames);
    }
}

}  // namespace
}  // namespace lumenvale
