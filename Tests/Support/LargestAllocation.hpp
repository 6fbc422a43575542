#pragma once
#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator calls these on every allocation (GCC installs no header declaring them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace lumenvale::testing {

// The largest single allocation since the last reset, on any thread, as the sanitizer's allocator reports each one.
// Only a sanitizer build sees allocations: elsewhere watching() is false and largest() stays 0.
class LargestAllocation {
public:
    // Starts watching (once per process) and forgets what was seen so far.
    static bool watching() {
#if defined(__SANITIZE_ADDRESS__)
        static const bool hooked = __sanitizer_install_malloc_and_free_hooks(note, forget) != 0;
        largest_ = 0;
        return hooked;
#else
        return false;
#endif
    }
    static std::size_t largest() { return largest_.load(); }

private:
    static void note(const volatile void*, std::size_t size) {
        std::size_t seen = largest_.load(std::memory_order_relaxed);
        while (size > seen && !largest_.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    static void forget(const volatile void*) {}

    static inline std::atomic<std::size_t> largest_{0};
};

}  // namespace lumenvale::testing
