#pragma once
#include <cstdint>
#include <optional>

namespace lumenvale {

// The inactivity auto-stop of one session, frozen at its start: the minutes chosen and the time-out they give,
// none for 0 minutes (auto-stop off).
struct LiveAudioInactivityAutoStopConfiguration {
    std::int64_t minutes = 1;
    std::optional<double> timeoutSeconds = 60;

    static LiveAudioInactivityAutoStopConfiguration forMinutes(std::int64_t minutes) {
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
