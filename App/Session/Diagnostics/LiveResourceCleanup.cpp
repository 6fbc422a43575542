#include "App/Session/Diagnostics/LiveResourceCleanup.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Log/LumenvaleLogger.hpp"

// jemalloc's control call, there when the program links it (CMakeLists.txt); tests and sanitizer builds allocate
// through glibc.
extern "C" int mallctl(const char* name, void* old, std::size_t* oldSize, void* value, std::size_t size)
    __attribute__((weak));

namespace lumenvale {

LiveResourceCleanup::LiveResourceCleanup(Executor& worker, Options options)
    : worker_(worker), options_(std::move(options)) {}

void LiveResourceCleanup::returnFreeMemoryNow() {
    // "4096" is every arena.
    if (mallctl != nullptr) {
        mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
        return;
    }
    ::malloc_trim(0);
}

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
    if (mallctl == nullptr) ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void LiveResourceCleanup::returnFreeMemory() const {
    worker_.post([] { returnFreeMemoryNow(); });
}

}  // namespace lumenvale
