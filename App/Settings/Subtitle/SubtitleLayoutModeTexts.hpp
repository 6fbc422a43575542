#pragma once
#include <string>

#include "App/Preferences/SubtitleLayoutMode.hpp"

namespace lumenvale {

// The texts the settings window shows for a layout mode, localised.
std::string settingsShortTitle(SubtitleLayoutMode mode);
std::string settingsShortDetail(SubtitleLayoutMode mode);
std::string settingsSubtitle(SubtitleLayoutMode mode);
// The help line under the "译文在上" switch: the two layouts stack different things.
std::string swapCaptionOrderSubtitle(SubtitleLayoutMode mode);

}  // namespace lumenvale
