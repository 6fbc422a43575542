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
    // The status code is for the logs; the person reads the server's reason in plain words.
    const std::string detail = serverReason.empty() ? std::string("声音服务器没有说明原因") : serverReason;
    return {"PulseAudio", status, "麦克风的接收中断了：" + detail + "。"};
}

}  // namespace lumenvale
