/*
 * A hide clears presented_ at once but rendered_ only when a timer fires; a show sets both
 * immediately.
 */
#include "App/History/HistoryInspectorPresence.hpp"

#include <utility>

namespace lumenvale {

HistoryInspectorPresence::HistoryInspectorPresence(TimerService& timers, std::function<void()> changed)
    : timers_(timers), changed_(std::move(changed)) {}

HistoryInspectorPresence::~HistoryInspectorPresence() { hide_.cancel(); }

void HistoryInspectorPresence::setPresented(bool presented, bool hasContent) {
    if (presented == presented_) return;
    if (!hasContent) {
        presented_ = presented;
        rendered_ = presented;
        changed_();
        return;
    }
    presented_ = presented;
    if (presented) {
        rendered_ = true;
    } else {
        // In a hide, show, hide within 0.25 seconds, the first timer would otherwise cut the
        // second animation short.
        hide_.cancel();
        hide_ = timers_.after(animationDuration, [this] {
            // Showing again leaves the timer pending, so it must not drop the column then.
            if (presented_) return;
            rendered_ = false;
            changed_();
        });
    }
    changed_();
}

}  // namespace lumenvale
