#pragma once
#include <string>

namespace lumenvale {

// Why an HTML or PDF transcript file was not written. Describes itself in Simplified Chinese.
struct HistoryTranscriptExportError {
    enum class Kind {
        libraryFile,   // "不能覆盖录音库中的文件。": the destination is one of the history's own files
        writeFailed,   // "无法写入文件：%@"
        renderFailed,  // "无法生成 PDF。"
    };

    Kind kind;
    std::string detail;  // fills %@

    std::string localizedDescription() const;
    friend bool operator==(const HistoryTranscriptExportError&, const HistoryTranscriptExportError&) = default;
};

}  // namespace lumenvale
