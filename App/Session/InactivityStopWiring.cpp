// The session store's side of the inactivity watch: arming it as listening begins, its log lines, and the stop
// its time-out asks for.
#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

// Arms the watch with a handler that calls back into this object, then logs the outcome. When the
// configuration carries no timeout, only the configured minutes are logged, as disabled.
void LiveTranscriptStore::Internals::startAudioInactivityAutoStop() {
    const auto configuration = inactivity_.arm([this](double idleSeconds, double timeoutSeconds) {
        handleAudioInactivityTimeout(idleSeconds, timeoutSeconds);
    });
    if (configuration.timeoutSeconds) {
        breadcrumb("listen.audioInactivityAutoStop.started",
                   {{"configuredMinutes", configuration.minutes},
                    {"timeoutSeconds", *configuration.timeoutSeconds},
                    {"activeLevelThreshold", LiveAudioInactivityAutoStop::activeLevelThreshold}});
    } else {
        breadcrumb("listen.audioInactivityAutoStop.disabled", {{"configuredMinutes", configuration.minutes}});
    }
}

// The level is passed on with a flag that is true only when isListening and the session phase
// agree that the session is listening.
void LiveTranscriptStore::Internals::handleAudioLevel(double level) {
    sequence_.check();
    inactivity_.noteLevel(level, store_.isListening.get() && store_.sessionPhase.get() == LiveSessionPhase::listening);
}

void LiveTranscriptStore::Internals::handleAudioInactivityTimeout(double idleSeconds, double timeoutSeconds) {
    // If the session has already left listening, the time-out is dropped: nothing is counted,
    // shown or stopped.
    if (!store_.isListening.get() || store_.sessionPhase.get() != LiveSessionPhase::listening) return;
    diagnostics_.perf().audioInactivityAutoStops += 1;
    // The fraction is cut off, so 300 seconds reads as 5 minutes and 90 seconds as 1.
    const auto minutes = static_cast<long long>(timeoutSeconds / 60.0);
    store_.statusMessage.set(localizedFormat(localized("%lld 分钟未检测到声音，正在自动停止…"), {minutes}));
    // Follows the new message so that the refresh can show it, and precedes the stop.
    refreshCaptionDisplay("audioInactivity.timeout");
    breadcrumb("listen.audioInactivityAutoStop.timeout",
               {{"idleSeconds", idleSeconds},
                {"timeoutSeconds", timeoutSeconds},
                {"activeLevelThreshold", LiveAudioInactivityAutoStop::activeLevelThreshold}});
    control_.stop(LiveSessionControlTrigger::audioInactivityTimeout(idleSeconds, timeoutSeconds));
}

}  // namespace lumenvale
