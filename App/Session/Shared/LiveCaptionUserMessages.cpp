/*
 * Keeps each text in a function-local static, so the language runtime fills it once even when
 * threads race for the first call, and the returned references stay valid afterwards. The
 * silent-message test compares against these same strings.
 */
#include "App/Session/Shared/LiveCaptionUserMessages.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale::LiveCaptionUserMessages {

namespace {

const std::string& noSystemSoundDetected() {
    static const std::string text = localized("未检测到系统声音");
    return text;
}

}  // namespace

const std::string& idleTitle() {
    static const std::string text = localized("点击开始，或按空格");
    return text;
}

const std::string& idleSubtitle() {
    static const std::string text = localized("接收系统声音");
    return text;
}

const std::string& checkingTitle() {
    static const std::string text = localized("正在检测系统声音");
    return text;
}

const std::string& checkingSubtitle() {
    static const std::string text = localized("请播放一段声音");
    return text;
}

const std::string& hearingTitle() {
    static const std::string text = localized("正在聆听");
    return text;
}

const std::string& hearingSubtitle() {
    static const std::string text = localized("已听到声音，还没有听到说话");
    return text;
}

const std::string& preparingTitle() {
    static const std::string text = localized("正在准备识别…");
    return text;
}

const std::string& preparingSubtitle() {
    static const std::string text = localized("已经在接收声音，字幕随后显示");
    return text;
}

const std::string& recognitionBehindNotice() {
    static const std::string text = localized("识别跟不上，跳过的部分会在停止后补全");
    return text;
}

const std::string& silentTitle() {
    static const std::string text = localized("没有听到系统声音");
    return text;
}

const std::vector<std::string>& silentSubtitleLines() {
    static const std::vector<std::string> lines = {localized("请播放声音，或检查系统音频权限")};
    return lines;
}

// The title has to match as a whole, while the other text may sit anywhere in a longer line, for
// instance before an appended detail. Both are compared in localised form, so a line built from
// the raw key is recognised only where the localised text equals it.
bool isSilentMessage(std::string_view text) {
    return text == silentTitle() || text.find(noSystemSoundDetected()) != std::string_view::npos;
}

}  // namespace lumenvale::LiveCaptionUserMessages
