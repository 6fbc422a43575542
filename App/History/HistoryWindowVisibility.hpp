#pragma once
#include <functional>

#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// Whether the history window is shown and full screen, and the idle refresh that runs only while it is shown: the
// program idles all day with the window closed, and a hidden window's list is read again when it appears. Main
// executor only.
class HistoryWindowVisibility {
public:
    static constexpr double refreshInterval = 2.0;

    // `tick` runs every `refreshInterval` seconds while the window is shown.
    HistoryWindowVisibility(TimerService& timers, std::function<void()> tick);
    ~HistoryWindowVisibility();
    HistoryWindowVisibility(const HistoryWindowVisibility&) = delete;
    HistoryWindowVisibility& operator=(const HistoryWindowVisibility&) = delete;

    bool visible() const { return visible_; }
    bool fullscreen() const { return fullscreen_; }

    // Each answers whether anything changed.
    bool sync(bool visible, bool fullscreen);
    bool hide();

private:
    void followVisibility();

    TimerService& timers_;
    std::function<void()> tick_;
    bool visible_ = false;
    bool fullscreen_ = false;
    TimerHandle refresh_;
};

}  // namespace lumenvale
