#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace lumenvale {

// Where a captioning session stands. The raw texts appear in the published state, logs, diagnostics fields and
// display reasons.
enum class LiveSessionPhase { idle, preparing, loading, listening, stopping, failed };

inline constexpr std::array<LiveSessionPhase, 6> allLiveSessionPhases = {
    LiveSessionPhase::idle,      LiveSessionPhase::preparing, LiveSessionPhase::loading,
    LiveSessionPhase::listening, LiveSessionPhase::stopping,  LiveSessionPhase::failed};

// "idle", "preparing", "loading", "listening", "stopping" or "failed".
std::string_view toString(LiveSessionPhase phase);
// Exact, case-sensitive: "Listening" names no phase.
std::optional<LiveSessionPhase> liveSessionPhaseFromString(std::string_view raw);

}  // namespace lumenvale
