#include "App/Session/Diagnostics/LiveResourceCleanup.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Log/LumenvaleLogger.hpp"
#include "Core/Runtime/AllocatorControl.hpp"

namespace lumenvale {

LiveResourceCleanup::LiveResourceCleanup(Executor& worker, Options options)
    : worker_(worker), options_(std::move(options)) {}

void LiveResourceCleanup::returnFreeMemoryNow() { AllocatorControl::returnFreeMemory(); }

bool LiveResourceCleanup::truncateDebugLog(const std::filesystem::path& path) {
    // O_NONBLOCK: a FIFO planted under the name must not hold the open; it is refused below anyway.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat status {};
    // Checked on the opened file itself, so nothing can be swapped in between the check and the truncation.
    const bool ours = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
                      status.st_uid == ::geteuid();
    const bool emptied = ours && ::ftruncate(descriptor, 0) == 0;
    ::close(descriptor);
    return emptied;
}

void LiveResourceCleanup::releaseIdleResources() const {
    worker_.post([path = options_.debugLogPath] {
        truncateDebugLog(path);
        LumenvaleLog::app().notice("Lumenvale bigCleanup: released translation sessions + caches");
        returnFreeMemoryNow();
        LumenvaleLog::app().notice("Lumenvale bigCleanup: returned memory to OS (background)");
    });
}

void LiveResourceCleanup::holdMapThreshold() {
    // glibc's starting value; setting it at all turns the raising off. jemalloc maps large blocks apart by itself.
    if (!AllocatorControl::available()) ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void LiveResourceCleanup::returnFreeMemory() const {
    worker_.post([] { returnFreeMemoryNow(); });
}

}  // namespace lumenvale
