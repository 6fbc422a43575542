/*
 * Turns an export failure into its user-facing sentence: the kind picks a text, which is localized
 * before the detail goes in.
 */
#include "App/History/Export/HistoryTranscriptExportError.hpp"

#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

std::string HistoryTranscriptExportError::localizedDescription() const {
    const char* key = "";
    switch (kind) {
        case Kind::libraryFile:
            key = "不能覆盖录音库中的文件。";
            break;
        case Kind::writeFailed:
            key = "无法写入文件：%@";
            break;
        case Kind::renderFailed:
            key = "无法生成 PDF。";
            break;
    }
    // Only the writeFailed text has a place for the detail.
    return localizedFormat(localized(key), {detail});
}

}  // namespace lumenvale
