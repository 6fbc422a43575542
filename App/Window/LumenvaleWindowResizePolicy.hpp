#pragma once
#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

// The size limits every resize goes through.
namespace LumenvaleWindowResizePolicy {
using Size = WindowSystem::Size;

inline constexpr double subtitleMinimumWidth = 650;
inline constexpr double subtitleMinimumHeight = 46;

// The proposed size raised to the window's minimum and, where it has one, lowered to its maximum.
Size clampedSize(const WindowSystem::Window& window, Size proposedSize);
// The subtitle window's limits: at least 650 wide and 46 tall (a larger minimum height stays), no maximum.
void reassertSubtitleLimits(WindowSystem::Window& window);
}  // namespace LumenvaleWindowResizePolicy

}  // namespace lumenvale
