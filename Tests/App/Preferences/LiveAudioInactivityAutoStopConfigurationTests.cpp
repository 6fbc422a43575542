/*
 * Checks that offered minutes are kept and become sixty times as many seconds, that zero means no
 * timeout, and that other values fall back to one minute.
 */
#include "App/Preferences/LiveAudioInactivityAutoStopConfiguration.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

TEST(LiveAudioInactivityAutoStopConfigurationTests, UnofferedMinutesReadAsOne) {
    struct Case {
        std::int64_t minutes;
        std::int64_t expectedMinutes;
        std::optional<double> timeout;
    };
    // For example 20 gives 1200 seconds, but 30 reads as 1 minute and 60 seconds.
    const Case cases[] = {{0, 0, std::nullopt}, {1, 1, 60},   {10, 10, 600}, {20, 20, 1200},
                          {7, 1, 60},           {-1, 1, 60}, {30, 1, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        const auto configuration = LiveAudioInactivityAutoStopConfiguration::forMinutes(c.minutes);
        EXPECT_EQ(configuration.minutes, c.expectedMinutes);
        EXPECT_EQ(configuration.timeoutSeconds, c.timeout);
    }
}

}  // namespace
}  // namespace lumenvale
