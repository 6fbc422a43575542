#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"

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

}  // namespace
}  // namespace lumenvale
