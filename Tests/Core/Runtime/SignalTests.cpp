/*
 * Checks how a Signal calls its slots and how a Subscription governs the slot it came from.
 * Dropping, resetting or overwriting the Subscription disconnects the slot. Direct slots run
 * inside send(), in the order they were connected, while slots with an executor get copies of the
 * arguments through a posted item, which is skipped if the subscription has gone by the time it
 * runs. Some tests change the connections from inside a running slot.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Events/Signal.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {
namespace {

TEST(SignalTests, SendsToConnectedSlotsInOrderUntilTheirSubscriptionsGo) {
    Signal<std::string, int> signal;
    std::vector<std::string> log;
    Subscription first =
        signal.connect([&](const std::string& text, int n) { log.push_back("a:" + text + std::to_string(n)); });
    const Subscription second =
        signal.connect([&](const std::string& text, int n) { log.push_back("b:" + text + std::to_string(n)); });
    signal.send("x", 1);
    first.reset();
    // A second reset on an empty Subscription must do nothing; the count below is 1 because second
    // is still connected.
    first.reset();
    signal.send("y", 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:x1", "b:x1", "b:y2"}));
    EXPECT_EQ(signal.connectionCount(), 1u);
    {
        const Subscription scoped = signal.connect([&](const std::string&, int) { log.push_back("scoped"); });
        EXPECT_EQ(signal.connectionCount(), 2u);
    }
    EXPECT_EQ(signal.connectionCount(), 1u);
}

TEST(SignalTests, SlotsMayDropOthersAndConnectDuringASend) {
    Signal<> signal;
    std::vector<std::string> log;
    Subscription second;
    std::vector<Subscription> late;
    const Subscription first = signal.connect([&] {
        log.push_back("first");
        // The slot of second has not been called yet in this send, so it is skipped although it
        // was connected when the send began.
        second.reset();
        // A slot connected during a send waits for the next one. The second send therefore logs
        // first and one late, though it connects another late on the way.
        late.push_back(signal.connect([&] { log.push_back("late"); }));
    });
    second = signal.connect([&] { log.push_back("second"); });
    signal.send();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    signal.send();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

TEST(SignalTests, ASlotMayDestroyItsOwnSubscriptionAndItsCapturesWhileItRuns) {
    Signal<int> signal;
    std::vector<int> seen;
    auto owned = std::make_shared<std::vector<int>>();
    // Watches the vector without owning it; after the move below, the slot's closure is the only
    // owner.
    std::weak_ptr<std::vector<int>> watch = owned;
    // Held by pointer so that the slot can destroy the Subscription object itself, not just reset
    // it.
    auto self = std::make_unique<Subscription>();
    *self = signal.connect([&, owned = std::move(owned)](const int& value) {
        self.reset();             // destroys the subscription that is being delivered
        owned->push_back(value);  // the slot's captures are still there until it returns
        seen.push_back(value);
    });
    signal.send(1);
    signal.send(2);
    EXPECT_EQ(seen, (std::vector<int>{1}));
    // The captures were kept for the running call and have been freed since.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(signal.connectionCount(), 0u);
}

TEST(SignalTests, ASubscriptionMayOutliveItsSignal) {
    int calls = 0;
    Subscription subscription;
    {
        Signal<> signal;
        subscription = signal.connect([&] { ++calls; });
        signal.send();
    }
    // The signal is already destroyed, so the Subscription must not reach back into it.
    subscription.reset();
    EXPECT_EQ(calls, 1);
}

TEST(SignalTests, AMovedSubscriptionKeepsTheSlotAndItsOldPlaceLetsGoOfNothing) {
    Signal<> signal;
    std::vector<std::string> log;
    Subscription original = signal.connect([&] { log.push_back("kept"); });
    Subscription moved = std::move(original);
    original.reset();  // moved from: disconnects nothing
    signal.send();

    Subscription other = signal.connect([&] { log.push_back("replaced"); });
    other = std::move(moved);  // the slot `other` held goes, the moved one stays
    signal.send();
    EXPECT_EQ(log, (std::vector<std::string>{"kept", "kept"}));
    EXPECT_EQ(signal.connectionCount(), 1u);
}

TEST(SignalTests, DeliveryOnAnExecutorWaitsForItAndCarriesCopiesOfTheArguments) {
    ManualExecutor main;
    Signal<std::string> signal;
    std::vector<std::string> log;
    const Subscription onMain = signal.connect(main, [&](const std::string& text) { log.push_back("main:" + text); });
    const Subscription direct = signal.connect([&](const std::string& text) { log.push_back("direct:" + text); });
    {
        std::string text = "first";
        signal.send(text);
        // The posted delivery must hold its own copy: text changes here and is gone before the
        // executor runs.
        text = "changed";
    }
    signal.send("second");
    EXPECT_EQ(log, (std::vector<std::string>{"direct:first", "direct:second"}));
    EXPECT_EQ(main.runUntilIdle(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"direct:first", "direct:second", "main:first", "main:second"}));
}

TEST(SignalTests, ADeliveryPostedToAnExecutorIsDroppedWhenTheSubscriptionGoesFirst) {
    ManualExecutor main;
    Signal<int> signal;
    std::vector<int> seen;
    Subscription subscription = signal.connect(main, [&](const int& value) { seen.push_back(value); });
    signal.send(1);
    subscription.reset();
    signal.send(2);
    EXPECT_EQ(main.runUntilIdle(), 1u);  // the first delivery was posted, and skipped
    EXPECT_TRUE(seen.empty());

    // A queued delivery whose subscription goes while an earlier one runs is skipped too.
    Subscription second;
    Subscription first = signal.connect(main, [&](const int& value) {
        seen.push_back(value);
        // Both deliveries of 3 are in the executor by now; the first ends the other's
        // subscription, so -3 is never added.
        second.reset();
    });
    second = signal.connect(main, [&](const int& value) { seen.push_back(-value); });
    signal.send(3);
    main.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{3}));
}

TEST(SignalTests, ADeliveryAlreadyPostedStillArrivesAfterTheSignalIsGone) {
    ManualExecutor main;
    std::vector<int> seen;
    Subscription subscription;
    {
        Signal<int> signal;
        subscription = signal.connect(main, [&](const int& value) { seen.push_back(value); });
        signal.send(7);
    }
    // Losing the signal differs from losing the subscription: the posted delivery holds what it
    // needs, and the subscription is still alive.
    main.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{7}));
}

}  // namespace
}  // namespace lumenvale
