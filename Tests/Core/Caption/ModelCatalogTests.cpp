/*
 * These tests pin the catalogue of recognition options and the capabilities that go with them.
 * Options are found by exact ID, and an unknown ID is normalised to the default entry. Each option
 * also reports limits for text without punctuation, which a Chinese locale changes from words to
 * characters. The last test covers the text names of those two units.
 */
#include "Core/Caption/ModelCatalog.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

TEST(ModelCatalogTests, NormalizedRecognitionOptionIDKeepsOnlyExactCatalogueIds) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // Case and surrounding spaces are not repaired: a near miss such as "en-NZ" loses its region
    // and falls back to the general English entry, just as an unknown ID does.
    const Case cases[] = {
        {"apple-analyzer-en-nz", "apple-analyzer-en-nz"},
        {"apple-analyzer-en", "apple-analyzer-en"},
        {"apple-analyzer-en-NZ", "apple-analyzer-en"},
        {" apple-analyzer-en-nz", "apple-analyzer-en"},
        {"apple-analyzer-en-nz ", "apple-analyzer-en"},
        {"", "apple-analyzer-en"},
        {"whisper-large", "apple-analyzer-en"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModelCatalog::normalizedRecognitionOptionID(c.input), c.expected) << "input: '" << c.input << "'";
    }
}

TEST(ModelCatalogTests, LooksUpOptionsByIdNotByLocale) {
    auto british = ModelCatalog::recognitionOption("apple-analyzer-en-gb");
    ASSERT_TRUE(british.has_value());
    EXPECT_EQ(british->title, "English (British)");
    EXPECT_EQ(british->localeIdentifier, "en-GB");
    EXPECT_EQ(british->engine, RecognitionEngine::pocketSphinx("en-GB"));
    EXPECT_EQ(british->menuTitle(), "English(\U0001F1EC\U0001F1E7)");
    // The locale belongs to the option found above, but it is not a key for the lookup.
    EXPECT_FALSE(ModelCatalog::recognitionOption("en-GB").has_value());
}

TEST(ModelCatalogTests, CatalogueHasEightEnglishRowsInOrderWithWordLimits) {
    const auto& options = ModelCatalog::recognitionOptions();
    // The count and the first and last IDs are fixed here, so adding or moving a row means
    // updating this test.
    ASSERT_EQ(options.size(), 8u);
    EXPECT_EQ(options.front().id, "apple-analyzer-en");
    EXPECT_EQ(options.back().id, "apple-analyzer-en-za");
    EXPECT_EQ(ModelCatalog::visibleRecognitionOptions(), options);
    for (const auto& option : options) {
        EXPECT_EQ(option.group, "English");
        // The locale is held both by the option and by its engine, and the two have to agree.
        EXPECT_EQ(option.engine.localeIdentifier, option.localeIdentifier);
        const auto caps = option.capabilities();
        EXPECT_TRUE(caps.punctuatesNatively && caps.selfSegments && caps.providesWordTimestamps);
        EXPECT_FALSE(caps.streamsWordByWord || caps.isOnline);
        EXPECT_FALSE(caps.preferredCaptureSampleRate.has_value());
        EXPECT_EQ(caps.boundaryUnit, BoundaryUnit::words);
        EXPECT_EQ(caps.maxUnpunctuatedUnits, 28);
    }
}

TEST(EngineCapabilitiesTests, LocalizedCountsCharactersOnlyForChineseLocales) {
    // The limit of 7 differs from the 28 used for words and the 48 used for Chinese, so a changed
    // limit is easy to tell from one left alone.
    EngineCapabilities receiver{true, false, true, false, false, 16000, BoundaryUnit::characters, 7};
    // The language part decides, in any case and with either separator. The unit and limit are
    // set, while the sample rate is kept.
    for (const char* locale : {"zh", "ZH", "zh-Hans", "Zh_TW", "zH-Hant-HK"}) {
        auto caps = receiver.localized(locale);
        EXPECT_EQ(caps.boundaryUnit, BoundaryUnit::characters) << locale;
        EXPECT_EQ(caps.maxUnpunctuatedUnits, 48) << locale;
        EXPECT_EQ(caps.preferredCaptureSampleRate, 16000) << locale;
    }
    // Other locales return the receiver unchanged, so one that already counts characters goes on
    // doing so; it is not switched to words.
    EXPECT_EQ(receiver.localized("en-US"), receiver);
    EXPECT_EQ(receiver.localized(""), receiver);
}

TEST(BoundaryUnitTests, ParsesExactTextsOnly) {
    EXPECT_EQ(boundaryUnitFromString("words"), BoundaryUnit::words);
    EXPECT_EQ(boundaryUnitFromString("characters"), BoundaryUnit::characters);
    // Parsing is case-sensitive and has no default, so the caller has to handle an empty result.
    EXPECT_FALSE(boundaryUnitFromString("Words").has_value());
    EXPECT_FALSE(boundaryUnitFromString("").has_value());
    EXPECT_EQ(toString(BoundaryUnit::characters), "characters");
    EXPECT_EQ(diagnosticLabel(BoundaryUnit::words), "words");
}

}  // namespace
}  // namespace lumenvale
