#pragma once
#include <optional>
#include <string>

#include "App/Session/Shared/LiveSessionPhase.hpp"

namespace lumenvale {

// One phase change of a captioning session, as the session store applies it to its published state. The last two
// flags are read by the start path that built the transition, not by the apply.
struct LiveSessionTransition {
    LiveSessionPhase phase = LiveSessionPhase::idle;
    bool isListening = false;
    bool isStarting = false;
    std::optional<std::string> statusMessage;  // none keeps the status line
    std::optional<double> audioLevel;          // none keeps the level
    bool discardLateStartArtifacts = false;
    bool presentStartFailure = false;

    friend bool operator==(const LiveSessionTransition&, const LiveSessionTransition&) = default;
};

}  // namespace lumenvale
