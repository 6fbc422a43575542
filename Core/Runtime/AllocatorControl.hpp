#pragma once

namespace lumenvale {

// What the process asks of its allocator beyond malloc and free. The program links jemalloc, which answers these;
// tests and sanitizer builds allocate through glibc, which has no per-thread caches of the kind.
namespace AllocatorControl {

// True when the program's allocator is jemalloc.
bool available();

// Returns the free pages of every arena to the system (glibc: trims its heap).
void returnFreeMemory();

// Hands the calling thread's cache of freed blocks back to the shared arena, for a thread about to wait a while:
// jemalloc keeps a thread's cache until that thread allocates again, so a thread that waits holds it for nothing,
// and the arena could have given those blocks to a busy thread. Nothing under glibc.
void threadGoesIdle();

}  // namespace AllocatorControl
}  // namespace lumenvale
