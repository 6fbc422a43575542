#pragma once
#include <optional>
#include <string>

#include "App/Recordings/AudioExportError.hpp"

namespace lumenvale {

// Why a session WAV could not be replaced by its M4A. Describes itself in Simplified Chinese.
struct RecordingCompressionError {
    enum class Kind {
        missingSource,      // "找不到待压缩录音：%@"
        missingOutput,      // "压缩完成但找不到 M4A 文件：%@"
        missingOutputSize,  // "无法读取 M4A 文件大小：%@"
        indexNotUpdated,  // "录音索引中已没有这条录音：%@" — deleted meanwhile, or the index could not be saved
        transcodeFailed,  // the transcode's own error, unchanged
        fileSystemError,  // the file system's own words
    };

    Kind kind;
    std::string path;  // fills %@
    std::optional<AudioExportError> transcodeError;
    std::string systemMessage;

    std::string localizedDescription() const;
};

}  // namespace lumenvale
