#pragma once
#include <string_view>

namespace lumenvale {

// The application's own notifications on NotificationCenter::shared(), posted on the GUI thread. The subtitle
// window's names join these.

// Payload: a settings section's id as a std::string. The settings window selects that section (anything else
// selects "general") and does not show itself: a sender that wants the window in front shows it.
inline constexpr std::string_view settingsSectionRequested = "settingsSectionRequested";

}  // namespace lumenvale
