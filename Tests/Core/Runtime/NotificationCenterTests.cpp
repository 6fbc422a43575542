/*
 * Checks how posted notifications reach observers: matched by name, with an optional payload
 * carried in a std::any, for as long as the returned Subscription lives. Observers added without
 * an executor run inside post() itself, so their effects can be checked on the next line. One
 * added with an executor runs when that executor is driven, which leaves a gap in which the
 * subscription can end.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <thread>
#include <vector>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {
namespace {

TEST(NotificationCenterTests, DeliversByNameWithPayloadOnThePostingThreadUntilTheSubscriptionGoes) {
    NotificationCenter center;
    std::vector<std::string> log;
    std::thread::id deliveredOn;
    Subscription changed = center.addObserver("history.changed", [&](const std::any& payload) {
        deliveredOn = std::this_thread::get_id();
        // The pointer form of any_cast gives null instead of throwing, so the post without a
        // payload takes the second branch.
        const auto* count = std::any_cast<int>(&payload);
        log.push_back(count ? "count " + std::to_string(*count) : "no payload");
    });
    const Subscription other = center.addObserver("other", [&](const std::any&) { log.push_back("other"); });

    center.post("history.changed", 3);
    center.post("history.changed");
    center.post("nobody.listens");
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());

    changed.reset();
    center.post("history.changed", 4);
    EXPECT_EQ(log, (std::vector<std::string>{"count 3", "no payload"}));
}

TEST(NotificationCenterTests, AnObserverCanEndItsOwnSubscriptionWhileBeingCalled) {
    NotificationCenter center;
    int calls = 0;
    Subscription once;
    once = center.addObserver("once", [&](const std::any&) {
        ++calls;
        once.reset();
    });
    center.post("once");
    center.post("once");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTests, AnObserverOnAnExecutorIsCalledThereOrNotAtAllOnceItsSubscriptionIsGone) {
    ManualExecutor main;
    NotificationCenter center;
    std::vector<int> seen;
    Subscription observer =
        center.addObserver("tick", main, [&](const std::any& payload) { seen.push_back(std::any_cast<int>(payload)); });
    center.post("tick", 1);
    EXPECT_TRUE(seen.empty());
    main.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1}));

    center.post("tick", 2);
    // The value 2 is already posted but not yet delivered; ending the subscription now must keep
    // it out of seen.
    observer.reset();
    main.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

}  // namespace
}  // namespace lumenvale
