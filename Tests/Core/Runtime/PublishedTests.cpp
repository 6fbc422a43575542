#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Core/Runtime/Published.hpp"

namespace lumenvale {
namespace {

TEST(PublishedTests, AnnouncesTheNewValueWhileTheOldOneIsStillStored) {
    Published<std::string> phase("idle");
    std::vector<std::pair<std::string, std::string>> seen;  // (announced, stored at that moment)
    const auto connection = phase.subscribe([&](const std::string& next) { seen.emplace_back(next, phase.get()); });
    EXPECT_TRUE(seen.empty());  // no delivery on subscribe

    phase.set("listening");
    phase.set("listening");
    EXPECT_EQ(phase.get(), "listening");
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, std::string>>{{"listening", "idle"}, {"listening", "listening"}}));

    phase.unsubscribe(connection);
    phase.set("stopped");
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(phase.get(), "stopped");
}

}  // namespace
}  // namespace lumenvale
