/*
 * Words a failure to replace a recording's WAV: four kinds fill a localized template with the
 * path, while a transcode or file system error passes its own text through.
 */
#include "App/Recordings/RecordingCompressionError.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

std::string RecordingCompressionError::localizedDescription() const {
    const char* key = nullptr;
    switch (kind) {
        case Kind::missingSource:
            key = "找不到待压缩录音：%@";
            break;
        case Kind::missingOutput:
            key = "压缩完成但找不到 M4A 文件：%@";
            break;
        case Kind::missingOutputSize:
            key = "无法读取 M4A 文件大小：%@";
            break;
        case Kind::indexNotUpdated:
            key = "录音索引中已没有这条录音：%@";
            break;
        case Kind::transcodeFailed:
            return transcodeError ? transcodeError->localizedDescription() : std::string();
        case Kind::fileSystemError:
            return systemMessage;
    }
    std::string text = localized(key);
    // Replaced once, so a path that itself holds "%@" stays intact; a localized text without the
    // marker comes back without the path.
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, path);
    return text;
}

}  // namespace lumenvale
