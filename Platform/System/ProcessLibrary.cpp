/*
 * Thin wrappers over the dynamic loader; opening binds every symbol at once, so an unresolved
 * function fails there and not at a later call.
 */
#include "Platform/System/ProcessLibrary.hpp"

#include <dlfcn.h>

namespace lumenvale::ProcessLibrary {

void* open(const char* fileName, std::string& reason) {
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        reason = error ? error : "";
    }
    return handle;
}

void* symbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace lumenvale::ProcessLibrary
