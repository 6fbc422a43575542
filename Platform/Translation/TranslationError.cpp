/*
 * Turns an error kind into the fixed Chinese message that message() and what() return. The
 * constructor gets the text from describe once and stores it, so what() only hands out a pointer
 * into the stored string, which lives as long as the error object. An optional failure reason is
 * kept apart and never mixed into the message.
 */
#include "Platform/Translation/TranslationError.hpp"

namespace lumenvale {
namespace {

std::string describe(TranslationError::Kind kind) {
    switch (kind) {
        case TranslationError::Kind::unsupportedSourceLanguage:
            return "不支持的源语言";
        case TranslationError::Kind::unsupportedTargetLanguage:
            return "不支持的目标语言";
        case TranslationError::Kind::unsupportedLanguagePairing:
            return "不支持的语言组合";
        case TranslationError::Kind::notInstalled:
            return "翻译语言资源未安装";
        case TranslationError::Kind::alreadyCancelled:
            return "翻译会话已取消";
        case TranslationError::Kind::unableToIdentifyLanguage:
            return "无法识别文本的语言";
        case TranslationError::Kind::nothingToTranslate:
            return "没有可翻译的内容";
        case TranslationError::Kind::internalError:
            return "翻译引擎内部错误";
    }
    // Reached only by a value outside the enumeration, which a cast can produce; it then reads as
    // an internal error.
    return "翻译引擎内部错误";
}

}  // namespace

TranslationError::TranslationError(Kind kind, std::optional<std::string> failureReason)
    : kind_(kind), message_(describe(kind)), failureReason_(std::move(failureReason)) {}

}  // namespace lumenvale
