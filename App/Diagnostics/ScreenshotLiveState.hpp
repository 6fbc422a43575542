#pragma once
#include <optional>

namespace lumenvale {

// What the screenshot service asks of the live session, on the main executor.
class ScreenshotLiveState {
public:
    virtual ~ScreenshotLiveState() = default;
    virtual bool isSessionListening() const = 0;
    // Seconds since 1970 at which the running session's clock started; none while no session clock runs.
    virtual std::optional<double> sessionStartTime() const = 0;
};

}  // namespace lumenvale
