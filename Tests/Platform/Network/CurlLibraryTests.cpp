#include <gtest/gtest.h>

#include <string>

#include "Platform/Network/CurlLibrary.hpp"

namespace lumenvale {
namespace {

TEST(CurlLibraryTests, NamesTheLibraryOrFunctionThatIsMissing) {
    struct Case {
        const char* library;
        std::string named;  // what the error must name
    };
    const Case cases[] = {
        {"libcurl.so.0-absent", "libcurl.so.0-absent"},
        // A library that is there but lacks the functions.
        {"libz.so.1", "libz.so.1 中没有函数 curl_global_init"},
    };
    for (const auto& c : cases) {
        const CurlLibraryLoad loaded = CurlLibrary::load(c.library);
        EXPECT_FALSE(loaded.functions) << c.named;
        EXPECT_NE(loaded.error.find(c.named), std::string::npos) << loaded.error;
    }
    const CurlLibraryLoad loaded = CurlLibrary::load(CurlLibrary::libraryName());
    ASSERT_TRUE(loaded.functions) << loaded.error;
    EXPECT_EQ(loaded.error, "");
    EXPECT_NE(CurlLibrary::functions(), nullptr);
}

}  // namespace
}  // namespace lumenvale
