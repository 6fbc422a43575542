#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "App/Diagnostics/ScreenshotLiveState.hpp"
#include "App/Diagnostics/ScreenshotService.hpp"

namespace lumenvale::testing {

// A session the test switches by hand; listening from the start.
class FakeScreenshotLiveState final : public ScreenshotLiveState {
public:
    explicit FakeScreenshotLiveState(std::optional<double> sessionStart) : start(sessionStart) {}
    bool isSessionListening() const override { return listening; }
    std::optional<double> sessionStartTime() const override { return start; }

    bool listening = true;
    std::optional<double> start;
};

// Screenshots on, every `intervalMs`, for as long as the service lives.
inline ScreenshotService::ObserveSettings screenshotsAlwaysOn(std::int64_t intervalMs) {
    return [intervalMs](ScreenshotService::SettingsObserver observer) {
        observer(true, intervalMs);
        return std::vector<Subscription>{};
    };
}

}  // namespace lumenvale::testing
