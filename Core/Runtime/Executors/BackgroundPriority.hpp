#pragma once

namespace lumenvale {

// Background threads (decoders for files, pruning, diagnostics) yield to the program's own threads: they run at the
// program's nice plus `backgroundNiceStep`, never above the highest nice there is, and never at a higher priority than
// they already have. A program started at nice 15 gets 19 for them, and one at 19 keeps 19.
inline constexpr int backgroundNiceStep = 10;
inline constexpr int lowestPriorityNice = 19;

// The nice a background thread takes when the program runs at `programNice` and the thread at `threadNice`.
int backgroundNice(int programNice, int threadNice);

// Lowers the calling thread to backgroundNice() of the program's main thread; a thread already as low stays as it is.
// Returns the thread's nice afterwards.
int lowerCurrentThreadToBackground();

}  // namespace lumenvale
