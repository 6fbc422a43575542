/*
 * Checks the lookup from a pair of language identifiers to an installed mode name and its Debian
 * package. Letter case, the separator and in general the region do not matter, but pt-BR has a
 * mode of its own. Unsupported pairs, two forms of one language and malformed text give no pair.
 */
#include <gtest/gtest.h>

#include "Platform/Translation/ApertiumPairCatalog.hpp"

namespace lumenvale {
namespace {

TEST(ApertiumPairCatalogTests, MapsPlatformIdentifiersToDebianModes) {
    struct Case {
        const char* source;
        const char* target;
        const char* mode;  // empty: no pair
    };
    const Case cases[] = {
        {"en-US", "es-ES", "eng-spa"}, {"en", "es", "eng-spa"},           {"EN_us", "ES", "eng-spa"},
        {"es-ES", "en-US", "spa-eng"}, {"es-ES", "pt-BR", "es-pt_BR"},    {"es", "pt-PT", "es-pt"},
        {"ru-RU", "uk-UA", "rus-ukr"}, {"en-US", "zh-Hans", ""},          {"en-US", "en-GB", ""},
        {"en-US", "ja-JP", ""},        {"en-US", "../../etc/passwd", ""}, {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto pair = ApertiumPairCatalog::pair(c.source, c.target);
        if (*c.mode) {
            ASSERT_TRUE(pair.has_value()) << c.source << "->" << c.target;
            EXPECT_EQ(pair->modeName, c.mode);
        } else {
            EXPECT_FALSE(pair.has_value()) << c.source << "->" << c.target;
        }
    }
    // Dereferenced without a check because the first case above has already asserted that this
    // pair exists.
    EXPECT_EQ(ApertiumPairCatalog::pair("en-US", "es-ES")->package, "apertium-eng-spa");
}

}  // namespace
}  // namespace lumenvale
