#pragma once
#include <stdexcept>
#include <string>
#include <utility>

namespace lumenvale {

// Why a microphone capture did not start, or stopped on its own while running. The capture's own failures carry the domain "Lumenvale.MicrophoneCapture";
// a failure of the sound server itself carries the server's domain, its error code and its own text.
class MicrophoneCaptureError : public std::runtime_error {
public:
    static constexpr const char* domainName = "Lumenvale.MicrophoneCapture";
    static constexpr int deviceUnavailableCode = -1;
    static constexpr int outputFormatCode = -2;

    MicrophoneCaptureError(std::string domain, int code, const std::string& localizedDescription)
        : std::runtime_error(localizedDescription), domain_(std::move(domain)), code_(code) {}

    // The chosen device could not be selected; `status` is the server's answer.
    static MicrophoneCaptureError deviceSelectionFailed(int status);
    // The device has no usable format (code -1).
    static MicrophoneCaptureError deviceUnavailable();
    // The requested output format cannot be made (code -2).
    static MicrophoneCaptureError outputFormatUnusable();
    // The server ended the running capture; `status` and `serverReason` are its answer.
    static MicrophoneCaptureError interrupted(int status, const std::string& serverReason);

    const std::string& domain() const { return domain_; }
    int code() const { return code_; }
    std::string localizedDescription() const { return what(); }

private:
    std::string domain_;
    int code_;
};

}  // namespace lumenvale
