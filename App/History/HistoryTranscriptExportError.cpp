/*
 * Turns the kind of an export failure into a localized message. The detail is put in after the
 * lookup, so the translated text decides where it stands; messages without the placeholder leave
 * it out.
 */
#include "App/History/HistoryTranscriptExportError.hpp"

#include "Core/Runtime/Localizer.hpp"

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
    std::string text = localized(key);
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, detail);
    return text;
}

}  // namespace lumenvale
