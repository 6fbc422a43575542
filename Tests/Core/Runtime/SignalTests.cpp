#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"

namespace lumenvale {
namespace {

TEST(SignalTests, SendsToConnectedSlotsInOrderUntilDisconnected) {
    Signal<std::string, int> signal;
    std::vector<std::string> log;
    const auto first =
        signal.connect([&](const std::string& text, int n) { log.push_back("a:" + text + std::to_string(n)); });
    signal.connect([&](const std::string& text, int n) { log.push_back("b:" + text + std::to_string(n)); });
    signal.send("x", 1);
    signal.disconnect(first);
    signal.disconnect(first);
    signal.send("y", 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:x1", "b:x1", "b:y2"}));
    EXPECT_EQ(signal.connectionCount(), 1u);
}

TEST(SignalTests, SlotsMayDisconnectOthersAndConnectDuringASend) {
    Signal<> signal;
    std::vector<std::string> log;
    Signal<>::Connection second = 0;
    signal.connect([&] {
        log.push_back("first");
        signal.disconnect(second);
        signal.connect([&] { log.push_back("late"); });
    });
    second = signal.connect([&] { log.push_back("second"); });
    signal.send();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    signal.send();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "late"}));
}

}  // namespace
}  // namespace lumenvale
