/*
 * Keeps one inactivity time-out in force for a whole session and feeds the watchdog with signs of
 * sound. A configuration frozen at the start or on arming wins over the live setting until the
 * session is forgotten; level reports and recogniser results then reset the idle time.
 */
#include "App/Session/Control/LiveSessionInactivityWatch.hpp"

#include "App/Preferences/AppSettings.hpp"

namespace lumenvale {

LiveAudioInactivityAutoStopConfiguration LiveSessionInactivityWatch::configuration() const {
    if (sessionConfiguration_) return *sessionConfiguration_;
    return LiveAudioInactivityAutoStopConfiguration::forMinutes(settings_.audioInactivityAutoStopMinutes.get());
}

void LiveSessionInactivityWatch::freezeForSession() {
    sessionConfiguration_ =
        LiveAudioInactivityAutoStopConfiguration::forMinutes(settings_.audioInactivityAutoStopMinutes.get());
}

LiveAudioInactivityAutoStopConfiguration LiveSessionInactivityWatch::arm(
    LiveAudioInactivityAutoStop::TimeoutHandler onTimeout) {
    const auto frozen = configuration();
    // Stored again for a session armed without an earlier freeze: from here a changed setting no
    // longer reaches it.
    sessionConfiguration_ = frozen;
    if (frozen.timeoutSeconds) {
        autoStop_.start(frozen.timeoutSeconds, std::move(onTimeout));
    } else {
        autoStop_.stop();
    }
    return frozen;
}

void LiveSessionInactivityWatch::noteLevel(double level, bool sessionListens) {
    level_ = level;
    // A level exactly at the threshold counts as sound.
    if (sessionListens && level >= LiveAudioInactivityAutoStop::activeLevelThreshold) autoStop_.noteActivity();
}

void LiveSessionInactivityWatch::noteRecognition() {
    if (autoStop_.hasTimer()) autoStop_.noteActivity();
}

}  // namespace lumenvale
