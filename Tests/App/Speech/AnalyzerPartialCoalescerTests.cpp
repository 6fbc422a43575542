#include "App/Speech/AnalyzerPartialCoalescer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

struct Emitted {
    std::string text;
    double timestamp = 0;
    bool operator==(const Emitted&) const = default;
};

class AnalyzerPartialCoalescerTests : public ::testing::Test {
protected:
    AnalyzerPartialCoalescerTests() {
        // Owned the way the transcriber owns its coalescer: the window tasks hold the owner weakly.
        owner->emplace(AnalyzerPartialCoalescer::Environment{tasks, timers, 0.055, owner,
                                                             [this](std::string text, double timestamp) {
                                                                 emitted.push_back({std::move(text), timestamp});
                                                             }});
    }
    AnalyzerPartialCoalescer& coalescer() { return **owner; }
    // Queues a text and lets a window task it started begin its sleep.
    bool queue(std::string text, double timestamp) {
        const bool replaced = coalescer().queue(std::move(text), timestamp);
        tasks.runUntilIdle();
        return replaced;
    }
    void advance(double seconds) {
        timers.advance(seconds);
        tasks.runUntilIdle();
    }

    ManualExecutor tasks;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::vector<Emitted> emitted;
    // Not make_shared: the coalescer's memory goes with the last owner, so a late window touching it is caught.
    std::shared_ptr<std::optional<AnalyzerPartialCoalescer>> owner{new std::optional<AnalyzerPartialCoalescer>};
};

TEST_F(AnalyzerPartialCoalescerTests, AWindowThatElapsedBeforeADiscardDoesNotCutTheNextWindowShort) {
    queue("dropped", 1.0);
    timers.advance(0.06);  // the window is over, its task not yet resumed
    coalescer().discard();
    EXPECT_FALSE(queue("next", 2.0));
    EXPECT_TRUE(emitted.empty());
    advance(0.06);
    EXPECT_EQ(emitted, (std::vector<Emitted>{{"next", 2.0}}));
}

TEST_F(AnalyzerPartialCoalescerTests, EmitNowSendsTheWaitingTextOnceAndEndsTheWindow) {
    queue("first", 1.0);
    EXPECT_TRUE(queue("second", 1.5));
    coalescer().emitNow();
    EXPECT_FALSE(coalescer().hasPending());
    advance(0.1);
    coalescer().emitNow();
    EXPECT_EQ(emitted, (std::vector<Emitted>{{"second", 1.5}}));
}

TEST_F(AnalyzerPartialCoalescerTests, AWindowEndingAfterItsOwnerIsGoneDoesNothing) {
    queue("orphan", 1.0);
    owner.reset();
    advance(0.1);
    EXPECT_TRUE(emitted.empty());
}

}  // namespace
}  // namespace lumenvale
