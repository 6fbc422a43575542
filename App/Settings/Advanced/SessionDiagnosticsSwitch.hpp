#pragma once
#include <optional>

#include "Core/Log/DiagnosticsLevel.hpp"

namespace lumenvale {

// The session diagnostics switch has no state of its own: it shows whether the level writes full session
// diagnostics, and moving it picks the level to write.
namespace SessionDiagnosticsSwitch {

bool isOn(DiagnosticsLevel level);
// The level to write when the switch is moved to `on`, or nothing when the level already agrees. Switching off
// gives core, never off: the core run stays.
std::optional<DiagnosticsLevel> levelAfter(DiagnosticsLevel current, bool on);

}  // namespace SessionDiagnosticsSwitch

}  // namespace lumenvale
