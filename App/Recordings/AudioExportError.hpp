#pragma once
#include <string>

namespace lumenvale {

// Why a transcode or an audio export failed. Describes itself in Simplified Chinese.
struct AudioExportError {
    enum class Kind {
        cannotCreateReader,  // "无法读取录音：%@"
        cannotCreateWriter,  // "无法创建 M4A：%@"
        exportFailed,        // "导出失败：%@"
        missingSource,       // "找不到录音文件。"
        noAudioTrack,        // "录音文件没有可用音轨。"
        cancelled,           // "已取消导出。"
    };

    Kind kind;
    std::string detail;  // fills %@; empty for the two cases without one

    std::string localizedDescription() const;
    friend bool operator==(const AudioExportError&, const AudioExportError&) = default;
};

}  // namespace lumenvale
