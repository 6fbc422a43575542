#pragma once
#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

// The subtitle window's stacking: on top of other windows and on every workspace while keepOnTop is on,
// an ordinary window otherwise. The settings store applies the same rule when keepOnTop changes.
namespace FloatingSubtitleWindowConfigurator {
void applyStacking(WindowSystem::Window& window, bool keepOnTop);
// The configuration the subtitle window gets once it is built.
void configure(WindowSystem::Window& window, bool keepOnTop);
}  // namespace FloatingSubtitleWindowConfigurator

}  // namespace lumenvale
