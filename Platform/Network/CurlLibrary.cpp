/*
 * Opens libcurl at run time and fills a table of its function pointers. functions() runs load()
 * once with the usual file name and hands out the table or null, so callers must check for null
 * before using it.
 */
#include "Platform/Network/CurlLibrary.hpp"

#include "Core/Log/LumenvaleLog.hpp"
#include "Platform/System/ProcessLibrary.hpp"

namespace lumenvale::CurlLibrary {

// libcurl's file name has kept this version since 2006.
const char* libraryName() { return "libcurl.so.4"; }

CurlLibraryLoad load(const char* fileName) {
    std::string reason;
    void* library = ProcessLibrary::open(fileName, reason);
    if (!library) {
        return {std::nullopt, std::string("无法加载网络库 ") + fileName +
                                  (reason.empty() ? std::string() : "（" + reason + "）") + "。"};
    }
    CurlFunctions functions;
    ProcessLibrary::Resolver resolver;
#define LUMENVALE_CURL_RESOLVE(function, name) resolver.resolve(library, fileName, #function, functions.name);
    // Expands to one look-up per row of the header's table, by libcurl's own name into the field
    // of our name; a row added there is looked up here too.
    LUMENVALE_CURL_FUNCTIONS(LUMENVALE_CURL_RESOLVE)
#undef LUMENVALE_CURL_RESOLVE
    if (resolver.missing()) {
        return {std::nullopt, std::string("网络库 ") + fileName + " 中没有函数 " + resolver.missing() + "。"};
    }
    return {functions, {}};
}

const CurlFunctions* functions() {
    // A failed load is kept as well, so it is not tried again. The pointer returned leads into
    // this static, so callers may hold on to it.
    static const CurlLibraryLoad loaded = [] {
        CurlLibraryLoad result = load(libraryName());
        if (!result.functions) {
            LumenvaleLog::app().error([&] {
                return "libcurl not loaded, nothing can be fetched and no web address parsed: " + result.error;
            });
        }
        return result;
    }();
    return loaded.functions ? &*loaded.functions : nullptr;
}

}  // namespace lumenvale::CurlLibrary
