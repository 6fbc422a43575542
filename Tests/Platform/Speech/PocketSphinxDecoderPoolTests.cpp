#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"

namespace lumenvale {
namespace {

// A live loan and a background loan never hold a decoder each: the live loan asks the background one back and gets
// its very decoder, even from a pool that keeps none idle; background loans are refused while the live one is out,
// and those waiting for it are told once it is back.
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

    auto refusal = PocketSphinxDecoderPool::Refusal::none;
    EXPECT_EQ(pool.acquireYielding(model, {}, &refusal), nullptr);
    EXPECT_EQ(refusal, PocketSphinxDecoderPool::Refusal::liveLoanOut);
    std::atomic<bool> told = false;
    pool.whenNoLiveLoan([&] { told = true; });
    EXPECT_FALSE(told);

    live.reset();
    EXPECT_TRUE(told);
    EXPECT_EQ(pool.idleCount(), 0u);  // this pool keeps none
    auto again = pool.acquireYielding(model, {}, &refusal);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(refusal, PocketSphinxDecoderPool::Refusal::none);
}

}  // namespace
}  // namespace lumenvale
