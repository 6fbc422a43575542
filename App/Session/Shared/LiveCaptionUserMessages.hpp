#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lumenvale {

// The texts of the empty caption area, shared by the session store (its status line) and the subtitle window (what
// it shows when no caption is on screen). Each is localised once, on first use, and kept for the process.
namespace LiveCaptionUserMessages {

// "点击开始，或按空格": idle or failed; also the status line of an idle session and of the empty frame.
const std::string& idleTitle();
// "接收系统声音"
const std::string& idleSubtitle();
// "正在检测系统声音": a session prepares, loads or listens and no caption has appeared yet.
const std::string& checkingTitle();
// "请播放一段声音"
const std::string& checkingSubtitle();
// "正在聆听" and "已听到声音，还没有听到说话": the session hears sound (music, noise) but no speech yet.
const std::string& hearingTitle();
const std::string& hearingSubtitle();
// "没有听到系统声音": the system-audio capture delivers nothing.
const std::string& silentTitle();
// One line: "请播放声音，或检查系统音频权限".
const std::vector<std::string>& silentSubtitleLines();

// "正在准备识别…": the recogniser is getting ready while the capture already keeps what is heard.
const std::string& preparingTitle();
// "已经在接收声音，字幕随后显示": true while it loads and while it recognises what was held for it.
const std::string& preparingSubtitle();
// Below the captions while the recogniser cannot keep up and skips ahead: "识别跟不上，跳过的部分会在停止后补全".
const std::string& recognitionBehindNotice();

// Whether a status line warns that no system sound arrives: it is the silent title, or it contains
// "未检测到系统声音".
bool isSilentMessage(std::string_view text);

}  // namespace LiveCaptionUserMessages

}  // namespace lumenvale
