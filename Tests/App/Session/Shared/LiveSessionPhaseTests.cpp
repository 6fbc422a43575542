/*
 * Checks the text form of the session phases: each listed phase converts to text and back to
 * itself, and the texts are exactly six. Parsing is strict, so other letter case, a leading space
 * or an unknown word gives nullopt.
 */
#include "App/Session/Shared/LiveSessionPhase.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lumenvale {
namespace {

TEST(LiveSessionPhaseTests, RawTextsRoundTripAndUnknownTextsNameNoPhase) {
    std::set<std::string_view> raws;
    for (const auto phase : allLiveSessionPhases) {
        raws.insert(toString(phase));
        EXPECT_EQ(liveSessionPhaseFromString(toString(phase)), phase);
    }
    EXPECT_EQ(raws, (std::set<std::string_view>{"idle", "preparing", "loading", "listening", "stopping", "failed"}));
    for (const char* raw : {"Listening", "IDLE", " idle", "", "paused"}) {
        EXPECT_EQ(liveSessionPhaseFromString(raw), std::nullopt) << raw;
    }
}

}  // namespace
}  // namespace lumenvale
