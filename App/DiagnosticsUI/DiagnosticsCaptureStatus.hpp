#pragma once
#include <string>

#include "Core/Log/DiagnosticsLevel.hpp"

namespace lumenvale {

// What diagnostics capture now and what the next session will capture: the pill's word, one explaining sentence and
// the pill's on/off look. Texts are localised.
struct DiagnosticsCaptureStatus {
    std::string title;
    std::string detail;
    bool enabled = false;

    // `isRunning`: a per-session diagnostics run is open. It counts only while the level keeps a run at all, so an
    // open run under "off" reads as off.
    static DiagnosticsCaptureStatus current(DiagnosticsLevel level, bool isListening, bool isRunning);

    friend bool operator==(const DiagnosticsCaptureStatus&, const DiagnosticsCaptureStatus&) = default;
};

}  // namespace lumenvale
