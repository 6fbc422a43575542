#pragma once
#include <QString>
#include <functional>
#include <string>

namespace lumenvale {

class PushButton;

// One of the about pane's actions: a normal push button 32 px high and at least 114 px wide with a leading symbol,
// its help text as the tooltip.
namespace AboutActionButton {

inline constexpr double buttonHeight = 32;
inline constexpr double buttonMinWidth = 114;

PushButton* make(const QString& title, const std::string& systemImage, const QString& help,
                 std::function<void()> action);

}  // namespace AboutActionButton

}  // namespace lumenvale
