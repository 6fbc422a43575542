#pragma once
#include <array>
#include <string_view>

#include "App/Preferences/AppSettings.hpp"

namespace lumenvale {

// One switch of the settings' toolbar group: the symbol, the (unlocalised) name and the option it shows.
struct SubtitleToolbarVisibilityOption {
    std::string_view icon;
    std::string_view label;
    AppSettings::Option<bool> AppSettings::*option;
};

// The subtitle window's eight toolbar buttons, in the order the settings list them.
inline const std::array<SubtitleToolbarVisibilityOption, 8> subtitleToolbarVisibilityOptions = {{
    {"text.alignleft", "排版模式", &AppSettings::showLayoutModeInSubtitleToolbar},
    {"arrow.up.arrow.down", "上下交换", &AppSettings::showSwapCaptionOrderInSubtitleToolbar},
    {"doc.on.doc", "复制双语字幕", &AppSettings::showCopyBilingualInSubtitleToolbar},
    {"doc.text", "复制原文", &AppSettings::showCopyOriginalInSubtitleToolbar},
    {"eraser", "清空字幕", &AppSettings::showClearSubtitlesInSubtitleToolbar},
    {"pin", "窗口置顶", &AppSettings::showPinWindowInSubtitleToolbar},
    {"clock.arrow.circlepath", "历史记录", &AppSettings::showHistoryInSubtitleToolbar},
    {"gearshape", "设置", &AppSettings::showSettingsInSubtitleToolbar},
}};

}  // namespace lumenvale
