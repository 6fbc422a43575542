#include <gtest/gtest.h>

#include "App/Speech/RecogniserAudioBacklog.hpp"

namespace lumenvale {
namespace {

// A 0.1 s buffer whose samples all carry `mark`, so its place in the order can be read back.
AudioPCMBuffer marked(float mark) {
    AudioPCMBuffer buffer({16000, 1}, 1600);
    for (auto& sample : buffer.channel(0)) sample = mark;
    return buffer;
}

TEST(RecogniserAudioBacklog, HoldsInOrderUntilATakeFindsNothingThenLetsBuffersThrough) {
    RecogniserAudioBacklog backlog(10);
    EXPECT_FALSE(backlog.offer(marked(0), 1.0));  // not holding yet
    backlog.hold();
    EXPECT_TRUE(backlog.offer(marked(1), 100.0));
    EXPECT_TRUE(backlog.offer(marked(2), 100.1));
    EXPECT_EQ(backlog.firstCapturedAt(), 100.0);
    auto taken = backlog.takeOrRelease();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].channel(0)[0], 1);
    EXPECT_EQ(taken[1].channel(0)[0], 2);
    // Offered while the first ones were handed on: still held, for the next take.
    EXPECT_TRUE(backlog.offer(marked(3), 100.2));
    taken = backlog.takeOrRelease();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].channel(0)[0], 3);
    EXPECT_TRUE(backlog.takeOrRelease().empty());
    EXPECT_FALSE(backlog.offer(marked(4), 100.3));
}

TEST(RecogniserAudioBacklog, PastItsBoundTheOldestAudioGoesAndTheStartMovesOn) {
    RecogniserAudioBacklog backlog(0.25);
    backlog.hold();
    for (int i = 0; i < 5; ++i) backlog.offer(marked(static_cast<float>(i)), 50.0 + 0.1 * i);
    EXPECT_NEAR(backlog.heldSeconds(), 0.2, 1e-9);
    EXPECT_NEAR(backlog.droppedSeconds(), 0.3, 1e-9);
    EXPECT_NEAR(*backlog.firstCapturedAt(), 50.3, 1e-9);
    const auto taken = backlog.takeOrRelease();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].channel(0)[0], 3);
    // A stop drops what is held and lets go; the next hold starts afresh.
    backlog.offer(marked(9), 51.0);
    backlog.clear();
    EXPECT_FALSE(backlog.offer(marked(9), 51.0));
    backlog.hold();
    EXPECT_EQ(backlog.droppedSeconds(), 0);
    EXPECT_FALSE(backlog.firstCapturedAt());
}

}  // namespace
}  // namespace lumenvale
