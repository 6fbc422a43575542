/*
 * Maps a click count, the full-screen state and the desktop's word to one action.
 */
#include "App/Window/TitleBarDoubleClickAction.hpp"

namespace lumenvale {

TitleBarDoubleClickAction titleBarPressAction(int clickCount, bool isFullScreen,
                                              const std::optional<std::string>& actionOnDoubleClick) {
    // Tested before full screen, so any count but 2 gives drag even there.
    if (clickCount != 2) return TitleBarDoubleClickAction::drag;
    if (isFullScreen) return TitleBarDoubleClickAction::nothing;
    if (actionOnDoubleClick == "Minimize") return TitleBarDoubleClickAction::minimize;
    if (actionOnDoubleClick == "None") return TitleBarDoubleClickAction::nothing;
    // An empty optional equals neither word and ends here too.
    return TitleBarDoubleClickAction::zoom;
}

}  // namespace lumenvale
