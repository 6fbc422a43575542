#include <gtest/gtest.h>
#include <pocketsphinx.h>

#include <string>
#include <vector>

#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/PocketSphinxWordPaths.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"

namespace lumenvale {
namespace {

bool isSpokenWord(const std::string& word) { return !word.empty() && word.front() != '<' && word.front() != '['; }

// The search's own words of a whole utterance, read before it ends, get their confidences from the lattice once it
// has: each spoken word one between 0 and 1 (give or take the library's rounding), and a word the library's best path
// holds from the same frame the one the library gives it there (the library adds probabilities through a table of
// logarithms, a few parts in a thousand off; it may leave out a first pronunciation where a later one is on its path).
TEST(PocketSphinxWordPaths, TheSearchsOwnWordsGetTheConfidencesOfTheLatticeOnceTheUtteranceEnded) {
    PocketSphinxDecoderPool pool(1);
    auto lease = pool.acquire(*SpeechModelTable::modelFor("en-US"));
    ps_decoder_t* decoder = lease->decoder();
    std::size_t shared = 0, differing = 0;
    for (const auto& clip : testing::librivoxClips()) {
        SCOPED_TRACE(clip.id);
        ps_start_utt(decoder);
        ps_process_raw(decoder, clip.samples.data(), clip.samples.size(), FALSE, TRUE);
        auto words = PocketSphinxWordPaths::searchPath(decoder);
        ps_end_utt(decoder);
        for (const auto& word : words) EXPECT_FALSE(word.posterior);
        PocketSphinxWordPaths::addLatticePosteriors(decoder, words);

        struct Best {
            std::string text;
            int startFrame;
            double posterior;
        };
        std::vector<Best> best;
        logmath_t* logmath = ps_get_logmath(decoder);
        for (ps_seg_t* seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
            int start = 0, end = 0;
            ps_seg_frames(seg, &start, &end);
            std::int32_t acoustic = 0, language = 0, backoff = 0;
            best.push_back(
                {ps_seg_word(seg), start, logmath_exp(logmath, ps_seg_prob(seg, &acoustic, &language, &backoff))});
        }
        std::size_t spoken = 0;
        for (const auto& word : words) {
            if (!isSpokenWord(word.text)) continue;
            ++spoken;
            ASSERT_TRUE(word.posterior) << word.text;
            EXPECT_GT(*word.posterior, 0) << word.text;
            EXPECT_LE(*word.posterior, 1.01) << word.text;
            for (const auto& other : best) {
                if (other.text != word.text || other.startFrame != word.startFrame) continue;
                ++shared;
                EXPECT_GE(*word.posterior, other.posterior - 0.01) << word.text;
                if (std::abs(*word.posterior - other.posterior) > 0.01) ++differing;
            }
        }
        EXPECT_GT(spoken, 5u);
    }
    EXPECT_GT(shared, 40u);
    EXPECT_LE(differing, 1u);
}

}  // namespace
}  // namespace lumenvale
