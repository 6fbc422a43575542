#include "App/Audio/MicrophoneCaptureError.hpp"

#include <string>

namespace lumenvale {

MicrophoneCaptureError MicrophoneCaptureError::deviceSelectionFailed(int status) {
    return {domainName, status, "无法切换到所选麦克风设备。"};
}

MicrophoneCaptureError MicrophoneCaptureError::deviceUnavailable() {
    return {domainName, deviceUnavailableCode, "麦克风设备不可用。"};
}

MicrophoneCaptureError MicrophoneCaptureError::outputFormatUnusable() {
    return {domainName, outputFormatCode, "麦克风设备不可用。"};
}

MicrophoneCaptureError MicrophoneCaptureError::interrupted(int status, const std::string& serverReason) {
    std::string detail = std::to_string(status);
    if (!serverReason.empty()) detail += " (" + serverReason + ")";
    return {"PulseAudio", status, "麦克风接收中断：" + detail + "。"};
}

}  // namespace lumenvale
