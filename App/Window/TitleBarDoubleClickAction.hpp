#pragma once
#include <optional>
#include <string>

namespace lumenvale {

// What a press on a window's own title band does.
enum class TitleBarDoubleClickAction { drag, minimize, zoom, nothing };

// A single press drags; a double click does the desktop's title-bar action ("Minimize", "None", anything else or
// nothing set: zoom), and nothing at all in full screen.
TitleBarDoubleClickAction titleBarPressAction(int clickCount, bool isFullScreen,
                                              const std::optional<std::string>& actionOnDoubleClick);

}  // namespace lumenvale
