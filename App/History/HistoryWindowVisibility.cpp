/*
 * Keeps a repeating timer running only while the window is marked visible: sync() and hide() store
 * the new state, then followVisibility() starts or cancels the timer to match.
 */
#include "App/History/HistoryWindowVisibility.hpp"

#include <utility>

namespace lumenvale {

HistoryWindowVisibility::HistoryWindowVisibility(TimerService& timers, std::function<void()> tick)
    : timers_(timers), tick_(std::move(tick)) {}

HistoryWindowVisibility::~HistoryWindowVisibility() { refresh_.cancel(); }

bool HistoryWindowVisibility::sync(bool visible, bool fullscreen) {
    if (visible_ == visible && fullscreen_ == fullscreen) return false;
    visible_ = visible;
    fullscreen_ = fullscreen;
    followVisibility();
    return true;
}

bool HistoryWindowVisibility::hide() {
    if (!visible_) return false;
    visible_ = false;
    followVisibility();
    return true;
}

void HistoryWindowVisibility::followVisibility() {
    // A change of fullscreen alone also arrives here, so a timer that is already active is kept
    // rather than restarted.
    if (!visible_) {
        refresh_.cancel();
    } else if (!refresh_.isActive()) {
        refresh_ = timers_.every(refreshInterval, [this] { tick_(); });
    }
}

}  // namespace lumenvale
