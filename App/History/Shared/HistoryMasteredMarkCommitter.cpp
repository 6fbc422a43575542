/*
 * Starts a timer that marks a word as mastered in the vocabulary store when it fires.
 */
#include "App/History/Shared/HistoryMasteredMarkCommitter.hpp"

#include "App/Words/VocabularyStore.hpp"

namespace lumenvale {

TimerHandle HistoryMasteredMarkCommitter::schedule(std::string word, double seconds) {
    return timers_.after(seconds, [&store = store_, word = std::move(word)] { store.markMastered(word); });
}

}  // namespace lumenvale
