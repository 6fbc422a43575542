#include <gtest/gtest.h>
#include <pocketsphinx.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"

namespace lumenvale {
namespace {

// No loan holds a decoder beside a background loan: a second background loan is refused, and a live loan asks the
// background one back and gets its very decoder, even from a pool that keeps none idle; background loans are
// refused while the live one is out, and those waiting are told once it is back.
TEST(PocketSphinxDecoderPool, ALiveLoanTakesTheDecoderOfABackgroundLoanAskedBack) {
    PocketSphinxDecoderPool pool(0);
    const auto model = *SpeechModelTable::modelFor("en-US");
    std::promise<void> askedBack;
    std::atomic<int> asks = 0;
    auto background = pool.acquireYielding(model, [&] {
        if (asks++ == 0) askedBack.set_value();
    });
    ASSERT_NE(background, nullptr);
    ps_decoder_s* const loaded = background->decoder();
    auto refusal = PocketSphinxDecoderPool::Refusal::none;
    EXPECT_EQ(pool.acquireYielding(model, {}, &refusal), nullptr);
    EXPECT_EQ(refusal, PocketSphinxDecoderPool::Refusal::busy);
    // The holder lets the lease go on its own thread once asked, as the analyser's worker does.
    std::thread holder([&, future = askedBack.get_future()] {
        future.wait();
        background.reset();
    });

    auto live = pool.acquire(model);
    holder.join();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->decoder(), loaded);
    EXPECT_EQ(asks, 1);

    refusal = PocketSphinxDecoderPool::Refusal::none;
    EXPECT_EQ(pool.acquireYielding(model, {}, &refusal), nullptr);
    EXPECT_EQ(refusal, PocketSphinxDecoderPool::Refusal::busy);
    std::atomic<bool> told = false;
    pool.whenFree([&] { told = true; });
    EXPECT_FALSE(told);

    live.reset();
    EXPECT_TRUE(told);
    EXPECT_EQ(pool.idleCount(), 0u);  // this pool keeps none
    auto again = pool.acquireYielding(model, {}, &refusal);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(refusal, PocketSphinxDecoderPool::Refusal::none);
    std::atomic<bool> toldAgain = false;
    pool.whenFree([&] { toldAgain = true; });
    EXPECT_FALSE(toldAgain);  // a background loan holds it
    again.reset();
    EXPECT_TRUE(toldAgain);
}

// Work in pieces holds several background loans up to its limit, and fewer beside a live loan: the live loan asks
// only the newest background loan back and takes its decoder, the other piece goes on, and a refused piece is told
// once a loan is back and there is room again. A decoder a piece gives back waits for the next piece while others
// are out; once the last is back only `maxIdle` stay.
TEST(PocketSphinxDecoderPool, PiecesShareTheBackgroundLimitAndMakeWayForALiveLoan) {
    PocketSphinxDecoderPool pool(0, {}, {.alone = 2, .besideLive = 1});
    const auto model = *SpeechModelTable::modelFor("en-US");
    std::atomic<int> firstAsked = 0, secondAsked = 0;
    std::promise<void> askedBack;
    auto first = pool.acquireYielding(model, [&] { ++firstAsked; });
    auto second = pool.acquireYielding(model, [&] {
        if (secondAsked++ == 0) askedBack.set_value();
    });
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pool.backgroundLimit(), 2u);
    auto refusal = PocketSphinxDecoderPool::Refusal::none;
    EXPECT_EQ(pool.acquireYielding(model, {}, &refusal), nullptr);
    EXPECT_EQ(refusal, PocketSphinxDecoderPool::Refusal::busy);

    ps_decoder_s* const newest = second->decoder();
    std::thread holder([&, future = askedBack.get_future()] {
        future.wait();
        second.reset();
    });
    auto live = pool.acquire(model);
    holder.join();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->decoder(), newest);
    EXPECT_EQ(firstAsked, 0);
    EXPECT_EQ(secondAsked, 1);
    EXPECT_EQ(pool.backgroundLimit(), 1u);
    EXPECT_EQ(pool.acquireYielding(model, {}, &refusal), nullptr);  // the first piece fills the limit beside it
    std::atomic<bool> told = false;
    pool.whenFree([&] { told = true; });
    EXPECT_FALSE(told);

    live.reset();
    EXPECT_TRUE(told);
    auto again = pool.acquireYielding(model, {}, &refusal);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->decoder(), newest);  // it waited for the next piece, first still being out
    again.reset();
    EXPECT_EQ(pool.idleCount(), 1u);
    first.reset();
    EXPECT_EQ(pool.idleCount(), 0u);
}

// The idle program lets go of the decoder it kept for the next session; a loan out keeps its own, and the next
// loan loads a decoder again.
TEST(PocketSphinxDecoderPool, ReleasingFreesOnlyTheDecodersNoLoanHolds) {
    PocketSphinxDecoderPool pool(1);
    const auto model = *SpeechModelTable::modelFor("en-US");
    pool.acquire(model).reset();
    ASSERT_EQ(pool.idleCount(), 1u);
    auto background = pool.acquireYielding(model, {});
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(pool.idleCount(), 0u);  // it took the idle one
    EXPECT_EQ(pool.releaseIdle(), 0u);
    EXPECT_NE(background->decoder(), nullptr);
    background.reset();
    ASSERT_EQ(pool.idleCount(), 1u);

    EXPECT_EQ(pool.releaseIdle(), 1u);
    EXPECT_EQ(pool.idleCount(), 0u);
    auto live = pool.acquire(model);
    ASSERT_NE(live, nullptr);
    EXPECT_NE(live->decoder(), nullptr);
}

// The word lattice a whole clip leaves with the decoder's selected search, from the loaded state: its size shows
// how wide the search was.
std::size_t latticeNodesOfClip(const PocketSphinxDecoderPool::Lease& lease) {
    static const auto clip = testing::readWavSamples(std::string(testing::librivoxDir()) +
                                                     "sense_and_sensibility_01_austen_64kb-0880.wav");
    ps_decoder_s* decoder = lease.decoder();
    lease.loadedState().restore(decoder);
    ps_start_stream(decoder);
    ps_start_utt(decoder);
    ps_process_raw(decoder, clip.data(), clip.size(), FALSE, TRUE);
    ps_end_utt(decoder);
    std::size_t nodes = 0;
    if (ps_lattice_t* lattice = ps_get_lattice(decoder)) {
        for (ps_latnode_iter_t* node = ps_latnode_iter(lattice); node; node = ps_latnode_iter_next(node)) ++nodes;
    }
    return nodes;
}

// A loan behind asks for the cheaper search: made on the decoder it holds (the models are not loaded again) with the
// cheaper settings, while the decoder's own settings stay the program's; the next loan of that decoder starts with
// the full search again.
TEST(PocketSphinxDecoderPool, TheCheaperSearchIsMadeOnTheLoanedDecoderAndLeftBehindWithTheLoan) {
    PocketSphinxDecoderPool pool(1);
    const auto model = *SpeechModelTable::modelFor("en-US");
    auto lease = pool.acquire(model);
    ASSERT_NE(lease, nullptr);
    ps_decoder_s* const decoder = lease->decoder();
    cmd_ln_t* config = ps_get_config(decoder);
    const double wbeam = cmd_ln_float64_r(config, "-wbeam");
    const long maxwpf = cmd_ln_int32_r(config, "-maxwpf");
    const std::size_t full = latticeNodesOfClip(*lease);
    ASSERT_GT(full, 0u);
    EXPECT_EQ(ps_get_lm(decoder, PocketSphinxDecoderPool::reducedSearchName), nullptr);

    ASSERT_TRUE(PocketSphinxDecoderPool::selectSearch(decoder, SpeechSearchEffort::reduced));
    EXPECT_NE(ps_get_lm(decoder, PocketSphinxDecoderPool::reducedSearchName), nullptr);
    EXPECT_DOUBLE_EQ(cmd_ln_float64_r(config, "-wbeam"), wbeam);
    EXPECT_EQ(cmd_ln_int32_r(config, "-maxwpf"), maxwpf);
    const std::size_t reduced = latticeNodesOfClip(*lease);
    EXPECT_LT(reduced, full);
    ASSERT_TRUE(PocketSphinxDecoderPool::selectSearch(decoder, SpeechSearchEffort::full));
    EXPECT_EQ(latticeNodesOfClip(*lease), full);
    ASSERT_TRUE(PocketSphinxDecoderPool::selectSearch(decoder, SpeechSearchEffort::reduced));
    EXPECT_EQ(latticeNodesOfClip(*lease), reduced);  // the search made before, not another

    lease.reset();
    auto again = pool.acquire(model);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->decoder(), decoder);
    EXPECT_EQ(latticeNodesOfClip(*again), full);
}

TEST(PocketSphinxDecoderPool, BackgroundLimitsFollowTheMachine) {
    const auto limits = PocketSphinxDecoderPool::Background::forThisMachine();
    EXPECT_GE(limits.alone, 1u);
    EXPECT_LE(limits.alone * PocketSphinxDecoderPool::decoderBytes, PocketSphinxDecoderPool::memoryBudgetBytes);
    EXPECT_LE(limits.alone, std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_GE(limits.besideLive, 1u);
    EXPECT_LE(limits.besideLive, limits.alone);
}

}  // namespace
}  // namespace lumenvale
