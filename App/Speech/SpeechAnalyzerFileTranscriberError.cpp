/*
 * Fixes the localised description when the error is built, so what() keeps that wording
 * afterwards.
 */
#include "App/Speech/SpeechAnalyzerFileTranscriberError.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

SpeechAnalyzerFileTranscriberError::SpeechAnalyzerFileTranscriberError(Code code)
    : std::runtime_error(localized("pocketsphinx 文件模式没有产出转写文本")), code_(code) {}

}  // namespace lumenvale
