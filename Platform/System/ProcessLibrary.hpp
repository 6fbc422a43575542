#pragma once
#include <string>

namespace lumenvale::ProcessLibrary {

// Opens a shared library by file name for the rest of the process. It is never closed, not even after a failure:
// some libraries others bring in (pixman) allocate when loaded and leak that when unloaded. Null when it cannot be
// opened, with the loader's reason in `reason`.
void* open(const char* fileName, std::string& reason);

// The address of `name` in an opened library, or null when the library lacks it.
void* symbol(void* library, const char* name);

}  // namespace lumenvale::ProcessLibrary
