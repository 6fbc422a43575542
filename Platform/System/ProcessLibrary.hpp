#pragma once
#include <optional>
#include <string>

namespace lumenvale::ProcessLibrary {

// A library's table of functions as a load left it: every function, or why not.
template <class Functions>
struct Loaded {
    std::optional<Functions> functions;
    // Simplified Chinese, for the user; empty when the functions are there.
    std::string error;
};

// Opens a shared library by file name for the rest of the process. It is never closed, not even after a failure:
// some libraries others bring in (pixman) allocate when loaded and leak that when unloaded. Null when it cannot be
// opened, with the loader's reason in `reason`.
void* open(const char* fileName, std::string& reason);

// The address of `name` in an opened library, or null when the library lacks it.
void* symbol(void* library, const char* name);

}  // namespace lumenvale::ProcessLibrary
