/*
 * Rethrows a captured exception to learn its type and take its text; a null pointer gives an empty
 * string, since it must not be rethrown.
 */
#include "App/Speech/SpeechAnalyzerErrorText.hpp"

#include <stdexcept>

namespace lumenvale::SpeechAnalyzerErrorText {

std::string describe(std::exception_ptr error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "语音识别发生未知错误";
    }
}

}  // namespace lumenvale::SpeechAnalyzerErrorText
