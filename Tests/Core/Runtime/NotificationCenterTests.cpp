#include <gtest/gtest.h>

#include <any>
#include <string>
#include <thread>
#include <vector>

#include "Core/Runtime/NotificationCenter.hpp"

namespace lumenvale {
namespace {

TEST(NotificationCenterTests, DeliversByNameWithPayloadOnThePostingThreadUntilRemoved) {
    NotificationCenter center;
    std::vector<std::string> log;
    std::thread::id deliveredOn;
    const auto token = center.addObserver("history.changed", [&](const std::any& payload) {
        deliveredOn = std::this_thread::get_id();
        const auto* count = std::any_cast<int>(&payload);
        log.push_back(count ? "count " + std::to_string(*count) : "no payload");
    });
    center.addObserver("other", [&](const std::any&) { log.push_back("other"); });

    center.post("history.changed", 3);
    center.post("history.changed");
    center.post("nobody.listens");
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());

    center.removeObserver(token);
    center.removeObserver(token);
    center.post("history.changed", 4);
    EXPECT_EQ(log, (std::vector<std::string>{"count 3", "no payload"}));
}

TEST(NotificationCenterTests, AnObserverCanRemoveItselfWhileBeingCalled) {
    NotificationCenter center;
    int calls = 0;
    NotificationCenter::Token token = 0;
    token = center.addObserver("once", [&](const std::any&) {
        ++calls;
        center.removeObserver(token);
    });
    center.post("once");
    center.post("once");
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace lumenvale
