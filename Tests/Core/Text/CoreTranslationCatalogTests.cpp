/*
 * Switches the language of the one shared catalogue and checks how titles and messages are looked
 * up, including the fall back to the Chinese key.
 */
#include <gtest/gtest.h>

#include "Core/Log/DiagnosticsLevel.hpp"
#include "Core/Text/CoreTranslationCatalog.hpp"

namespace lumenvale {
namespace {

TEST(CoreTranslationCatalogTests, ModuleTextsComeFromTheModuleTableWithTheChineseKeyAsFallback) {
    Localizer& bundle = coreTranslationCatalog();
    EXPECT_EQ(&bundle, &coreTranslationCatalog());
    // The catalogue outlives this test, so the language found here is put back at the end.
    const std::string previous = bundle.language();

    bundle.addTable("en", {{"核心", "Core"}});
    // No "en-GB" table is added here; the "en" entry has to serve the regional language.
    bundle.setLanguage("en-GB");
    EXPECT_EQ(title(DiagnosticsLevel::core), "Core");
    EXPECT_EQ(title(DiagnosticsLevel::standard), "标准");  // no entry: the key itself
    EXPECT_EQ(coreLocalized("文件不存在。"), "文件不存在。");

    bundle.setLanguage("fr");
    EXPECT_EQ(title(DiagnosticsLevel::core), "核心");
    bundle.setLanguage(previous);
}

}  // namespace
}  // namespace lumenvale
