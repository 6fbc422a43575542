/*
 * Chooses the settings window's wording for a subtitle layout mode and looks it up in the string
 * tables on each call. Every function tests for `lyrics` alone, so any other mode gets the
 * paired-sentence wording; a further mode would need its own branch in all four.
 */
#include "App/Settings/Subtitle/SubtitleLayoutModeTexts.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

std::string settingsShortTitle(SubtitleLayoutMode mode) {
    return localized(mode == SubtitleLayoutMode::lyrics ? "分区" : "双语对照");
}

std::string settingsShortDetail(SubtitleLayoutMode mode) {
    return localized(mode == SubtitleLayoutMode::lyrics ? "上下双区" : "逐句成组");
}

std::string settingsSubtitle(SubtitleLayoutMode mode) {
    return localized(mode == SubtitleLayoutMode::lyrics ? "原文和译文上下分区，适合稳定阅读。"
                                                        : "每句原文和译文成组显示，适合会议复盘和学习。");
}

std::string swapCaptionOrderSubtitle(SubtitleLayoutMode mode) {
    return localized(mode == SubtitleLayoutMode::lyrics ? "关闭时原文区在上；开启后译文区在上。"
                                                        : "关闭时原文在上；开启后译文在上。");
}

}  // namespace lumenvale
