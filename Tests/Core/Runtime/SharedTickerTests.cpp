#include "Core/Runtime/Events/SharedTicker.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

class SharedTickerTests : public ::testing::Test {
protected:
    VirtualClock clock{0.0, 0.0};
    ManualTimerService timers{clock};
    SharedTicker ticker{timers, 0.25};
    std::vector<std::string> ran;

    std::function<void()> record(std::string name) {
        return [this, name] { ran.push_back(name + "@" + std::to_string(clock.monotonicNow()).substr(0, 4)); };
    }
};

// Two steppers and two readers of a slower period wake the thread once a step, the readers on the same step.
TEST_F(SharedTickerTests, ListenersOfAnyPeriodShareOneTimerAndReadersRunTogether) {
    Subscription spinner = ticker.every(0.25, record("spin"));
    Subscription other = ticker.every(0.25, record("spin2"));
    EXPECT_EQ(timers.pendingCount(), 1u);
    Subscription rows = ticker.every(1.0, record("rows"));
    timers.advance(0.5);
    Subscription overlay = ticker.every(1.0, record("overlay"));
    EXPECT_EQ(timers.pendingCount(), 1u);

    EXPECT_EQ(timers.advance(1.5), 6u);  // one firing a step, up to 2 s
    std::vector<std::string> readers;
    for (const auto& entry : ran) {
        if (!entry.starts_with("spin")) readers.push_back(entry);
    }
    // Joined half a second late, the overlay still reads with the rows, at the beat's whole seconds.
    EXPECT_EQ(readers, (std::vector<std::string>{"rows@1.00", "overlay@1.00", "rows@2.00", "overlay@2.00"}));
    EXPECT_EQ(ran.size() - readers.size(), 16u);  // 8 steps, two spinners
}

// A period is whole steps: one shorter than a step runs every step, one between steps the nearest whole number.
TEST_F(SharedTickerTests, APeriodIsRoundedToWholeSteps) {
    int fast = 0;
    int odd = 0;
    Subscription a = ticker.every(0.1, [&] { ++fast; });
    Subscription b = ticker.every(0.6, [&] { ++odd; });  // two steps
    timers.advance(2.0);
    EXPECT_EQ(fast, 8);
    EXPECT_EQ(odd, 4);
}

// With nobody listening the beat stops (at its next step) and wakes nobody; a new listener starts it again, and a
// listener that leaves inside a step, its own or another's, is not called again.
TEST_F(SharedTickerTests, StopsWithTheLastListenerAndStartsWithTheNext) {
    std::optional<Subscription> first = ticker.every(0.25, record("a"));
    std::optional<Subscription> second;
    second = ticker.every(0.25, [&] {
        ran.push_back("b");
        first.reset();
        second.reset();
    });
    timers.advance(0.25);
    EXPECT_EQ(ran, (std::vector<std::string>{"a@0.25", "b"}));
    EXPECT_TRUE(ticker.isRunning());
    timers.advance(0.25);
    EXPECT_FALSE(ticker.isRunning());
    EXPECT_EQ(timers.pendingCount(), 0u);
    timers.advance(5);
    EXPECT_EQ(ran.size(), 2u);

    Subscription again = ticker.every(0.25, record("c"));
    EXPECT_EQ(timers.pendingCount(), 1u);
    timers.advance(0.25);
    EXPECT_EQ(ran.back(), "c@5.75");
}

}  // namespace
}  // namespace lumenvale
