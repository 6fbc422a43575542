/*
 * Maps each refused permission to a localised text that is built once and kept, so what() can
 * return a pointer that outlives the error object.
 */
#include "App/Session/Control/RecognitionPermissionError.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

// The text is built here, so what() never has to build it.
RecognitionPermissionError::RecognitionPermissionError(Code code) : code_(code) { localizedDescription(); }

const std::string& RecognitionPermissionError::localizedDescription() const {
    switch (code_) {
        case Code::microphoneDenied: {
            static const std::string text =
                localized("未授权「麦克风」。请在系统设置 → 隐私与安全 → 麦克风 中开启 Lumenvale。");
            return text;
        }
        case Code::speechRecognitionDenied: {
            static const std::string text =
                localized("未授权「语音识别」。请在系统设置 → 隐私与安全 → 语音识别 中开启 Lumenvale。");
            return text;
        }
    }
    // Reached only by a code outside the enumerators; a static keeps the returned reference valid.
    static const std::string none;
    return none;
}

}  // namespace lumenvale
