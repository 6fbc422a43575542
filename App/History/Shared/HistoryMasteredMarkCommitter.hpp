#pragma once
#include <string>

#include "Core/Runtime/Executors/TimerHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

class VocabularyStore;

// Commits delayed mastered marks. It lives as long as the process (as the store does), so a mark still commits when
// the panel that scheduled it has gone; the timer holds only the store and the word, never the panel. Main
// executor only: `timers` must fire there.
class HistoryMasteredMarkCommitter {
public:
    HistoryMasteredMarkCommitter(TimerService& timers, VocabularyStore& store) : timers_(timers), store_(store) {}

    // Marks `word` (as given; the store normalises it) mastered after `seconds`, unless the handle is cancelled first.
    TimerHandle schedule(std::string word, double seconds);

    VocabularyStore& store() const { return store_; }

private:
    TimerService& timers_;
    VocabularyStore& store_;
};

}  // namespace lumenvale
