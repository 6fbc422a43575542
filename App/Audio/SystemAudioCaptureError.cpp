/*
 * Builds the user-facing sentence for a failed or interrupted system-audio capture. The
 * constructor picks a template by kind, fills in the server's reason and hands the result to the
 * runtime_error base, so what() returns the finished text. Rendering a status as text is separate
 * and never enters that sentence.
 */
#include "App/Audio/SystemAudioCaptureError.hpp"

#include <string_view>

namespace lumenvale {
namespace {

std::string_view messageKey(SystemAudioCaptureError::Kind kind) {
    using Kind = SystemAudioCaptureError::Kind;
    switch (kind) {
        case Kind::failedToCreateTap:
            return "无法连接声音服务器：%@。";
        case Kind::failedToReadTapUID:
            return "找不到电脑正在使用的声音输出：%@。";
        case Kind::failedToReadTapFormat:
            return "无法读取声音输出的格式：%@。";
        case Kind::failedToCreateAggregateDevice:
            return "无法建立接收系统声音的音频流：%@。";
        case Kind::failedToCreateIOProc:
            return "无法把音频流接到声音输出上：%@。";
        case Kind::failedToStartDevice:
            return "无法开始接收系统声音：%@。";
        case Kind::unsupportedTapFormat:
            return "声音输出的格式暂不支持。";
        case Kind::interrupted:
            return "系统声音的接收中断了：%@。";
    }
    // Reached only by a value without a case above; this text has no %@, so a reason would not
    // show.
    return "声音输出的格式暂不支持。";
}

// What failed, then the server's reason in plain words; the status code is for the logs, never for the person.
std::string message(SystemAudioCaptureError::Kind kind, const std::string& serverReason) {
    std::string text = std::string(messageKey(kind));
    if (kind == SystemAudioCaptureError::Kind::unsupportedTapFormat) return text;
    const std::string detail = serverReason.empty() ? std::string("声音服务器没有说明原因") : serverReason;
    // Only the template's own placeholder is replaced; a %@ inside the server's reason stays as it
    // is.
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, detail);
    return text;
}

}  // namespace

// The base is initialised before the members, so message() reads serverReason before it is moved
// from.
SystemAudioCaptureError::SystemAudioCaptureError(Kind kind, std::int32_t status, std::string serverReason)
    : std::runtime_error(message(kind, serverReason)),
      kind_(kind),
      status_(kind == Kind::unsupportedTapFormat ? 0 : status),
      serverReason_(kind == Kind::unsupportedTapFormat ? std::string() : std::move(serverReason)) {}

std::string SystemAudioCaptureError::describe(std::int32_t status) {
    if (status == 0) return "0";
    const auto bits = static_cast<std::uint32_t>(status);
    std::string code;
    // Highest byte first: 1633837924 is 0x61626364 and gives "1633837924 (abcd)", while 5 starts
    // with a zero byte and gives "5".
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>((bits >> shift) & 0xFF);
        // Printable ASCII is always valid UTF-8 on its own.
        if (byte < 32 || byte > 126) return std::to_string(status);
        code.push_back(static_cast<char>(byte));
    }
    return std::to_string(status) + " (" + code + ")";
}

}  // namespace lumenvale
