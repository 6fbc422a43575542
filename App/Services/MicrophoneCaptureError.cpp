/*
 * Makes the capture errors under one shared domain; a failed selection carries the caller's
 * status, while the other two share a message and differ by code.
 */
#include "App/Services/MicrophoneCaptureError.hpp"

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

}  // namespace lumenvale
