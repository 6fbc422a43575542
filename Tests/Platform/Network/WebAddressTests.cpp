#include "Platform/Network/WebAddress.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumenvale {
namespace {

TEST(WebAddressTests, ParsesOnlyAbsoluteWebAddresses) {
    EXPECT_EQ(WebAddress::absolute("HTTPS://Example.test/a%20b?x=1"), "https://Example.test/a%20b?x=1");
    for (const std::string& text : std::vector<std::string>{"/relative/path", "example.test/a", "file:///etc/passwd", "ftp://example.test/",
                                   "javascript:alert(1)", "https://exa mple.test/", "https://example.test/a b",
                                   std::string("https://example.test/a\0b", 24), ""}) {
        EXPECT_EQ(WebAddress::absolute(text), std::nullopt) << text;
    }
}

TEST(WebAddressTests, ResolvesReferencesAsRfc3986Says) {
    const std::string base = "https://h.test/dictionary/english/apple?q=1";
    EXPECT_EQ(WebAddress::resolve(base, "/media/a.mp3"), "https://h.test/media/a.mp3");
    EXPECT_EQ(WebAddress::resolve(base, "b.mp3"), "https://h.test/dictionary/english/b.mp3");
    EXPECT_EQ(WebAddress::resolve(base, "../x/./y.mp3"), "https://h.test/dictionary/x/y.mp3");
    EXPECT_EQ(WebAddress::resolve(base, "//other.test/a.mp3"), "https://other.test/a.mp3");
    EXPECT_EQ(WebAddress::resolve(base, "http://other.test/a.mp3"), "http://other.test/a.mp3");
    EXPECT_EQ(WebAddress::resolve(base, "file:///etc/passwd"), std::nullopt);
    EXPECT_EQ(WebAddress::resolve("not a base", "/a.mp3"), std::nullopt);
}

TEST(WebAddressTests, TellsTheParts) {
    const auto plain = WebAddress::components("https://Dictionary.Cambridge.org/a/b.mp3?x=1");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->scheme, "https");
    EXPECT_EQ(plain->host, "dictionary.cambridge.org");
    EXPECT_EQ(plain->path, "/a/b.mp3");
    EXPECT_EQ(plain->port, std::nullopt);
    EXPECT_FALSE(plain->hasUserInfo);

    const auto dressed = WebAddress::components("https://user:pw@h.test:8443/");
    ASSERT_TRUE(dressed);
    EXPECT_EQ(dressed->port, 8443);
    EXPECT_TRUE(dressed->hasUserInfo);
    EXPECT_TRUE(WebAddress::components("https://user@h.test/")->hasUserInfo);
}

}  // namespace
}  // namespace lumenvale
