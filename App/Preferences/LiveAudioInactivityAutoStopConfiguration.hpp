#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace lumenvale {

// The inactivity auto-stop of one session, frozen at its start: the minutes chosen and the time-out they give,
// none for 0 minutes (auto-stop off).
struct LiveAudioInactivityAutoStopConfiguration {
    // The choices the settings offer; any other value is read as 1.
    static constexpr std::array<std::int64_t, 9> offeredMinutes = {0, 1, 2, 3, 4, 5, 10, 15, 20};

    std::int64_t minutes = 1;
    std::optional<double> timeoutSeconds = 60;

    static LiveAudioInactivityAutoStopConfiguration forMinutes(std::int64_t minutes) {
        if (std::find(offeredMinutes.begin(), offeredMinutes.end(), minutes) == offeredMinutes.end()) minutes = 1;
        LiveAudioInactivityAutoStopConfiguration configuration;
        configuration.minutes = minutes;
        configuration.timeoutSeconds =
            minutes > 0 ? std::optional<double>(static_cast<double>(minutes) * 60.0) : std::nullopt;
        return configuration;
    }

    friend bool operator==(const LiveAudioInactivityAutoStopConfiguration&,
                           const LiveAudioInactivityAutoStopConfiguration&) = default;
};

}  // namespace lumenvale
