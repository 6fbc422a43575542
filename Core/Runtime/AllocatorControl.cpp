#include "Core/Runtime/AllocatorControl.hpp"

#include <malloc.h>

#include <cstddef>

// jemalloc's control call, there when the program links it (CMakeLists.txt).
extern "C" int mallctl(const char* name, void* old, std::size_t* oldSize, void* value, std::size_t size)
    __attribute__((weak));

namespace lumenvale::AllocatorControl {

bool available() { return mallctl != nullptr; }

void returnFreeMemory() {
    // "4096" is every arena.
    if (mallctl != nullptr) {
        mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
        return;
    }
    ::malloc_trim(0);
}

void threadGoesIdle() {
    if (mallctl != nullptr) mallctl("thread.idle", nullptr, nullptr, nullptr, 0);
}

}  // namespace lumenvale::AllocatorControl
