#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumenvale {

// Why a system-audio capture did not start, or stopped on its own while running: the step that failed, the status it answered and the sound server's own
// text for that status, which tells the user what went wrong (no server running, access refused).
class SystemAudioCaptureError : public std::runtime_error {
public:
    enum class Kind {
        failedToCreateTap,
        failedToReadTapUID,
        failedToReadTapFormat,
        failedToCreateAggregateDevice,
        failedToCreateIOProc,
        failedToStartDevice,
        unsupportedTapFormat,  // carries no status
        interrupted,           // the server ended the running capture
    };

    explicit SystemAudioCaptureError(Kind kind, std::int32_t status = 0, std::string serverReason = {});

    Kind kind() const { return kind_; }
    std::int32_t status() const { return status_; }
    const std::string& serverReason() const { return serverReason_; }
    std::string localizedDescription() const { return what(); }

    // "0"; the decimal code followed by its four characters in parentheses when all four are printable; otherwise
    // the decimal code alone.
    static std::string describe(std::int32_t status);

private:
    Kind kind_;
    std::int32_t status_;
    std::string serverReason_;
};

}  // namespace lumenvale
