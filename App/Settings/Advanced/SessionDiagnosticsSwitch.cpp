/*
 * Derives the switch position from the level; a level that already agrees is left alone, so moving
 * to the same position overwrites nothing.
 */
#include "App/Settings/Advanced/SessionDiagnosticsSwitch.hpp"

namespace lumenvale {

bool SessionDiagnosticsSwitch::isOn(DiagnosticsLevel level) { return writesSessionDiagnostics(level); }

std::optional<DiagnosticsLevel> SessionDiagnosticsSwitch::levelAfter(DiagnosticsLevel current, bool on) {
    if (isOn(current) == on) return std::nullopt;
    return on ? DiagnosticsLevel::standard : DiagnosticsLevel::core;
}

}  // namespace lumenvale
