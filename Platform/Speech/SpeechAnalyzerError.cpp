/*
 * Builds the user-facing text of a speech error from its code while the error is constructed, so
 * what() needs no later lookup. The locale appears only in the messages about an unserved locale
 * or its model.
 */
#include "Platform/Speech/SpeechAnalyzerError.hpp"

namespace lumenvale {

namespace {

std::string describe(SpeechAnalyzerError::Code code, const std::string& locale) {
    using Code = SpeechAnalyzerError::Code;
    switch (code) {
        case Code::unsupportedLocale:
            return "不支持该语言的语音识别（" + locale + "）";
        case Code::assetsNotInstalled:
            return "本机未安装该语言的语音模型（" + locale + "），请安装 pocketsphinx-en-us 软件包";
        case Code::modelLoadFailed:
            return "语音模型加载失败（" + locale + "）";
        case Code::unsupportedFormat:
            return "语音识别不支持该音频格式";
        case Code::notPrepared:
            return "语音识别尚未准备就绪";
        case Code::cancelled:
            return "语音识别已取消";
        case Code::recogniserBusy:
            return "语音识别器正忙，稍后再试";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "语音识别失败";
}

}  // namespace

SpeechAnalyzerError::SpeechAnalyzerError(Code code, const std::string& localeIdentifier)
    : std::runtime_error(describe(code, localeIdentifier)), code_(code) {}

}  // namespace lumenvale
