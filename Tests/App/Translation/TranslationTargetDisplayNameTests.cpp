/*
 * Checks that a known target identifier is shown by its name, passed through the localizer, and
 * any of the unlisted ones tried here as it stands.
 */
#include <gtest/gtest.h>

#include "App/Translation/TranslationTargetDisplayName.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {
namespace {

TEST(TranslationTargetDisplayNameTests, KnownIdentifiersGetTheirNameOthersStayAsTheyAre) {
    // The localizer is shared by the whole process, so its language is put back at the end for
    // other tests.
    const std::string before = Localizer::shared().language();
    Localizer::shared().setLanguage("zh-Hans");
    EXPECT_EQ(translationTargetDisplayName({"zh-Hans", "🇨🇳"}), "中文（中国大陆）");
    EXPECT_EQ(translationTargetDisplayName({"pt-BR", ""}), "Português (Brasil)");
    EXPECT_EQ(translationTargetDisplayName({"uk", ""}), "Українська");
    // "en" has no name in the table, and its flag is not used instead.
    EXPECT_EQ(translationTargetDisplayName({"en", "🇺🇸"}), "en");
    // The lookup is case-sensitive.
    EXPECT_EQ(translationTargetDisplayName({"zh-hans", ""}), "zh-hans");
    Localizer::shared().setLanguage(before);
}

TEST(TranslationTargetDisplayNameTests, TheNameGoesThroughTheLocalizer) {
    const std::string before = Localizer::shared().language();
    // The key is the name found for "ja", not the identifier, so the name is looked up first and
    // localized second.
    Localizer::shared().addTable("x-test-display", {{"日本語", "Japanese"}});
    Localizer::shared().setLanguage("x-test-display");
    EXPECT_EQ(translationTargetDisplayName({"ja", ""}), "Japanese");
    Localizer::shared().setLanguage(before);
}

}  // namespace
}  // namespace lumenvale
