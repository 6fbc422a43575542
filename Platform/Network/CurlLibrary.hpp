#pragma once
#include <curl/curl.h>

#include <optional>
#include <string>

#include "Platform/System/ProcessLibrary.hpp"

namespace lumenvale {

// Every libcurl function the fetcher and the address parser call, with the name it has here. The program does not
// link libcurl: it brings in some twenty libraries (two TLS stacks, LDAP, SSH …) that would be mapped at every
// start, while only a fetch or a web address needs them, so it is opened on first use. decltype names a function's
// type without referring to the function itself. The names differ from libcurl's because curl.h makes some of its
// own into checking macros.
#define LUMENVALE_CURL_FUNCTIONS(X)                \
    X(curl_global_init, globalInit)                \
    X(curl_easy_init, easyInit)                    \
    X(curl_easy_cleanup, easyCleanup)              \
    X(curl_easy_setopt, easySetOption)             \
    X(curl_easy_getinfo, easyGetInfo)              \
    X(curl_multi_init, multiInit)                  \
    X(curl_multi_cleanup, multiCleanup)            \
    X(curl_multi_add_handle, multiAddHandle)       \
    X(curl_multi_remove_handle, multiRemoveHandle) \
    X(curl_multi_perform, multiPerform)            \
    X(curl_multi_poll, multiPoll)                  \
    X(curl_multi_wakeup, multiWakeup)              \
    X(curl_multi_info_read, multiInfoRead)         \
    X(curl_slist_append, listAppend)               \
    X(curl_slist_free_all, listFreeAll)            \
    X(curl_url, url)                               \
    X(curl_url_cleanup, urlCleanup)                \
    X(curl_url_set, urlSet)                        \
    X(curl_url_get, urlGet)                        \
    X(curl_free, freeText)

struct CurlFunctions {
#define LUMENVALE_CURL_POINTER(function, name) decltype(&::function) name = nullptr;
    LUMENVALE_CURL_FUNCTIONS(LUMENVALE_CURL_POINTER)
#undef LUMENVALE_CURL_POINTER
};

using CurlLibraryLoad = ProcessLibrary::Loaded<CurlFunctions>;

namespace CurlLibrary {

// The file name of the library these headers were written for.
const char* libraryName();

// Opens the library by this file name and looks up every function in it. It stays loaded for the rest of the
// process, whether or not all was found.
CurlLibraryLoad load(const char* fileName);

// The process's own load of the library: on the first call, from whichever thread comes first, and never again. A
// failure is logged once; null then, and each caller fails as on an address it refuses or a network error.
const CurlFunctions* functions();

}  // namespace CurlLibrary

}  // namespace lumenvale
