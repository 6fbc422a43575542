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

// Fills a table of functions from opened libraries, one function after another, and stops at the first one a
// library lacks: a table is usable whole or not at all, and the first gap is the one worth naming.
class Resolver {
public:
    // Looks `name` up in `library` (opened from `fileName`) into `slot`, unless a function is already missing.
    template <class Function>
    void resolve(void* library, const char* fileName, const char* name, Function*& slot) {
        if (missing_ != nullptr) return;
        slot = reinterpret_cast<Function*>(symbol(library, name));
        if (slot == nullptr) {
            missing_ = name;
            lackingFile_ = fileName;
        }
    }

    // The first function not found, and the file it was looked for in; both null while every one was found.
    const char* missing() const { return missing_; }
    const char* lackingFile() const { return lackingFile_; }

private:
    const char* missing_ = nullptr;
    const char* lackingFile_ = nullptr;
};

}  // namespace lumenvale::ProcessLibrary
