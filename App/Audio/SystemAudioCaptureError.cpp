#include "App/Audio/SystemAudioCaptureError.hpp"

#include <string_view>

namespace lumenvale {
namespace {

std::string_view messageKey(SystemAudioCaptureError::Kind kind) {
    using Kind = SystemAudioCaptureError::Kind;
    switch (kind) {
        case Kind::failedToCreateTap:
            return "创建系统音频 Tap 失败：%@。";
        case Kind::failedToReadTapUID:
            return "读取系统音频 Tap 标识失败：%@。";
        case Kind::failedToReadTapFormat:
            return "读取系统音频格式失败：%@。";
        case Kind::failedToCreateAggregateDevice:
            return "创建临时音频设备失败：%@。";
        case Kind::failedToCreateIOProc:
            return "创建系统音频回调失败：%@。";
        case Kind::failedToStartDevice:
            return "启动系统音频接收失败：%@。";
        case Kind::unsupportedTapFormat:
            return "系统音频格式暂不支持。";
        case Kind::interrupted:
            return "系统音频接收中断：%@。";
    }
    return "系统音频格式暂不支持。";
}

// The status text, followed by the server's reason in parentheses when it gave one.
std::string message(SystemAudioCaptureError::Kind kind, std::int32_t status, const std::string& serverReason) {
    std::string text = std::string(messageKey(kind));
    if (kind == SystemAudioCaptureError::Kind::unsupportedTapFormat) return text;
    std::string detail = SystemAudioCaptureError::describe(status);
    if (!serverReason.empty()) detail += " (" + serverReason + ")";
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, detail);
    return text;
}

}  // namespace

SystemAudioCaptureError::SystemAudioCaptureError(Kind kind, std::int32_t status, std::string serverReason)
    : std::runtime_error(message(kind, status, serverReason)),
      kind_(kind),
      status_(kind == Kind::unsupportedTapFormat ? 0 : status),
      serverReason_(kind == Kind::unsupportedTapFormat ? std::string() : std::move(serverReason)) {}

std::string SystemAudioCaptureError::describe(std::int32_t status) {
    if (status == 0) return "0";
    const auto bits = static_cast<std::uint32_t>(status);
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>((bits >> shift) & 0xFF);
        // Printable ASCII is always valid UTF-8 on its own.
        if (byte < 32 || byte > 126) return std::to_string(status);
        code.push_back(static_cast<char>(byte));
    }
    return std::to_string(status) + " (" + code + ")";
}

}  // namespace lumenvale
