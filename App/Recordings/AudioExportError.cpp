/*
 * Builds the message for a failed export from its kind and detail.
 */
#include "App/Recordings/AudioExportError.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

std::string AudioExportError::localizedDescription() const {
    const char* key = "";
    switch (kind) {
        case Kind::cannotCreateReader:
            key = "无法读取录音：%@";
            break;
        case Kind::cannotCreateWriter:
            key = "无法创建 M4A：%@";
            break;
        case Kind::exportFailed:
            key = "导出失败：%@";
            break;
        case Kind::missingSource:
            key = "找不到录音文件。";
            break;
        case Kind::noAudioTrack:
            key = "录音文件没有可用音轨。";
            break;
        case Kind::cancelled:
            key = "已取消导出。";
            break;
    }
    std::string text = localized(key);
    // The detail goes in after localisation, so the lookup sees the fixed key. Only the first %@
    // is replaced, and a text without one drops the detail.
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, detail);
    return text;
}

}  // namespace lumenvale
