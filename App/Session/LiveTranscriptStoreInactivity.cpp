// The session store's inactivity watchdog and audio level.
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

// A configuration fixed for the session wins over the setting, which is read only when none is
// held.
LiveAudioInactivityAutoStopConfiguration LiveTranscriptStore::currentAudioInactivityAutoStopConfiguration() const {
    if (sessionAudioInactivityAutoStopConfiguration_) return *sessionAudioInactivityAutoStopConfiguration_;
    return LiveAudioInactivityAutoStopConfiguration::forMinutes(
        environment_.settings.audioInactivityAutoStopMinutes.get());
}

void LiveTranscriptStore::startAudioInactivityAutoStop() {
    const auto configuration = currentAudioInactivityAutoStopConfiguration();
    // Held from here on, so changing the minutes while a session runs does not alter its watch.
    sessionAudioInactivityAutoStopConfiguration_ = configuration;
    if (configuration.timeoutSeconds) {
        audioInactivityAutoStop_.start(configuration.timeoutSeconds, [this](double idleSeconds, double timeoutSeconds) {
            handleAudioInactivityTimeout(idleSeconds, timeoutSeconds);
        });
        breadcrumb("listen.audioInactivityAutoStop.started",
                   {{"configuredMinutes", configuration.minutes},
                    {"timeoutSeconds", *configuration.timeoutSeconds},
                    {"activeLevelThreshold", LiveAudioInactivityAutoStop::activeLevelThreshold}});
    } else {
        // No timeout means the feature is off; stopping also ends a watch that may still be
        // running.
        audioInactivityAutoStop_.stop();
        breadcrumb("listen.audioInactivityAutoStop.disabled", {{"configuredMinutes", configuration.minutes}});
    }
}

void LiveTranscriptStore::handleAudioLevel(double level) {
    sequence_.check();
    // Stored in every state, even when the level does not count as activity.
    audioLevel_ = level;
    // A level that is not a number fails the comparison and never counts as sound.
    if (isListening.get() && sessionPhase.get() == LiveSessionPhase::listening &&
        level >= LiveAudioInactivityAutoStop::activeLevelThreshold)
        audioInactivityAutoStop_.noteActivity();
}

void LiveTranscriptStore::handleAudioInactivityTimeout(double idleSeconds, double timeoutSeconds) {
    // The session may have begun to stop, or ended, by the time the timeout arrives; it must not
    // then be stopped again or have its status line replaced.
    if (!isListening.get() || sessionPhase.get() != LiveSessionPhase::listening) return;
    pipelinePerf_.audioInactivityAutoStops += 1;
    // The division is cut down to whole minutes: 300 seconds give 5, 90 give 1. The type matches
    // the %lld in the message.
    const auto minutes = static_cast<long long>(timeoutSeconds / 60.0);
    statusMessage.set(localizedFormat(localized("%lld 分钟未检测到声音，正在自动停止…"), {minutes}));
    refreshCaptionDisplay("audioInactivity.timeout");
    breadcrumb("listen.audioInactivityAutoStop.timeout",
               {{"idleSeconds", idleSeconds},
                {"timeoutSeconds", timeoutSeconds},
                {"activeLevelThreshold", LiveAudioInactivityAutoStop::activeLevelThreshold}});
    // Comes last, so the message and the refreshed frame tell why before the stop begins. The
    // trigger carries both times along.
    stopListening(LiveSessionControlTrigger::audioInactivityTimeout(idleSeconds, timeoutSeconds));
}

}  // namespace lumenvale
