/*
 * Decides whether a stop may begin and what a failed start becomes, changing the phase and
 * returning the matching transition for the caller to publish. The phase moves before the
 * transition is returned, so a second stop request already finds stopping and gets none.
 */
#include "App/Session/Control/LiveSessionStateMachine.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

bool isStartOrRunPhase(LiveSessionPhase phase) {
    return phase == LiveSessionPhase::preparing || phase == LiveSessionPhase::loading ||
           phase == LiveSessionPhase::listening;
}

}  // namespace

std::optional<LiveSessionTransition> LiveSessionStateMachine::requestStop(bool hasRecording) {
    // After a failed or finished session a stop is accepted only to close a recording that is
    // still open.
    const bool accepted = isStartOrRunPhase(phase) ||
                          ((phase == LiveSessionPhase::idle || phase == LiveSessionPhase::failed) && hasRecording);
    if (!accepted) return std::nullopt;
    phase = LiveSessionPhase::stopping;
    return LiveSessionTransition{.phase = LiveSessionPhase::stopping,
                                 .isListening = false,
                                 .isStarting = false,
                                 .statusMessage = localized("正在收尾保存…"),
                                 .audioLevel = 0.08};
}

LiveSessionTransition LiveSessionStateMachine::startFailed() {
    if (phase == LiveSessionPhase::preparing || phase == LiveSessionPhase::loading) {
        phase = LiveSessionPhase::failed;
        return LiveSessionTransition{.phase = LiveSessionPhase::failed,
                                     .isListening = false,
                                     .isStarting = false,
                                     .audioLevel = 0.08,
                                     .presentStartFailure = true};
    }
    // A failure arriving late, say while stopping, reports the phase unchanged, with no status
    // line or level, so the stop's own display stays.
    return LiveSessionTransition{.phase = phase, .isListening = phase == LiveSessionPhase::listening};
}

}  // namespace lumenvale
