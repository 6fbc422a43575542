#pragma once
#include <filesystem>

#include "Core/Runtime/Executors/Executor.hpp"

namespace lumenvale {

// What a stopped session or a finished transcription leaves behind for the system: the debug log emptied (after a
// session), freed memory handed back.
class LiveResourceCleanup {
public:
    struct Options {
        std::filesystem::path debugLogPath = "/tmp/lumenvale.log";
    };

    // The release work runs on `worker`, never on the caller's thread.
    LiveResourceCleanup(Executor& worker, Options options);

    // On the worker: empties the debug log, logs the release, then returns the allocator's free memory to the system.
    void releaseIdleResources() const;
    // On the worker: returns the allocator's free memory to the system, nothing else.
    void returnFreeMemory() const;
    // The same on the caller's thread.
    static void returnFreeMemoryNow();

    // Under glibc's allocator (the program links jemalloc, which needs nothing of the kind; tests and sanitizer
    // builds do not), holds its threshold for mapping a block on its own at its starting value. Left alone, glibc
    // raises it to the size of each mapped block freed (up to 32 MB): once a surplus decoder (~90 MB of large blocks)
    // has been freed, the next decoder's blocks land in the heap among small ones, and tens of MB stay resident after
    // it is freed in turn. Called once, first thing in the process.
    static void holdMapThreshold();

    // The folder of the log can be written by every user: only a regular file of this user with a single link is
    // emptied, opened without following a link and without creating anything. True when it was emptied.
    static bool truncateDebugLog(const std::filesystem::path& path);

private:
    Executor& worker_;
    Options options_;
};

}  // namespace lumenvale
