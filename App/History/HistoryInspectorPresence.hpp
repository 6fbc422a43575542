#pragma once
#include <functional>

#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// Whether the history window's word statistics inspector is asked for, and whether its column is still laid out:
// a hidden inspector keeps its column while it animates away, and a show within that time keeps it. Main executor
// only.
class HistoryInspectorPresence {
public:
    static constexpr double animationDuration = 0.25;

    // `changed` is sent after each change of either.
    HistoryInspectorPresence(TimerService& timers, std::function<void()> changed);
    ~HistoryInspectorPresence();
    HistoryInspectorPresence(const HistoryInspectorPresence&) = delete;
    HistoryInspectorPresence& operator=(const HistoryInspectorPresence&) = delete;

    bool presented() const { return presented_; }
    bool rendered() const { return rendered_; }

    // Without recordings there is nothing to animate: the column follows at once.
    void setPresented(bool presented, bool hasContent);
    // Shown with the first recording chosen; told with that choice.
    void show() { presented_ = rendered_ = true; }

private:
    TimerService& timers_;
    std::function<void()> changed_;
    bool presented_ = true;
    bool rendered_ = true;
    TimerHandle hide_;
};

}  // namespace lumenvale
