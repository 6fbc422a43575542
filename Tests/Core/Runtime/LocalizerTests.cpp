/*
 * Looks up texts whose keys are the Chinese originals, so a missing translation still yields
 * readable text. A lookup tries the current language's table before a broader one, and the key
 * itself comes last.
 */
#include <gtest/gtest.h>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {
namespace {

TEST(LocalizerTests, LooksUpTheCurrentLanguageAndFallsBackToTheKey) {
    Localizer localizer("en-GB");
    localizer.addTable("en", {{"历史记录", "History"}, {"计算中", "Calculating"}});
    localizer.addTable("en-GB", {{"计算中", "Calculating…"}});
    EXPECT_EQ(localizer.localized("历史记录"), "History");
    EXPECT_EQ(localizer.localized("计算中"), "Calculating…");
    EXPECT_EQ(localizer.localized("收尾保存中"), "收尾保存中");

    localizer.setLanguage("zh-Hans");
    EXPECT_EQ(localizer.localized("历史记录"), "历史记录");
    localizer.setLanguage("fr");
    EXPECT_EQ(localizer.localized("历史记录"), "历史记录");
}

TEST(LocalizerTests, SharedHoldsTheTablesAddedToIt) {
    Localizer::shared().addTable("en", {{"历史记录", "History"}});
    // The shared instance lives on after the test, so its language is put back for whatever runs
    // next; the added table stays.
    const std::string saved = Localizer::shared().language();
    Localizer::shared().setLanguage("en");
    EXPECT_EQ(localized("历史记录"), "History");
    Localizer::shared().setLanguage(saved);
}

// Chinese locales map to a script instead of a region, and the C and POSIX locales give no tag.
TEST(LocalizerTests, LanguageTagsFromLocaleNames) {
    EXPECT_EQ(Localizer::languageTag("en_US.UTF-8"), "en-US");
    EXPECT_EQ(Localizer::languageTag("de_DE@euro"), "de-DE");
    EXPECT_EQ(Localizer::languageTag("zh_TW.UTF-8"), "zh-Hant");
    EXPECT_EQ(Localizer::languageTag("zh_CN.UTF-8"), "zh-Hans");
    EXPECT_EQ(Localizer::languageTag("C.UTF-8"), "");
    EXPECT_EQ(Localizer::languageTag("POSIX"), "");
}

}  // namespace
}  // namespace lumenvale
