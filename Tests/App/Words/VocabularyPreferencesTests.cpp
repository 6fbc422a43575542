/*
 * Checks how the vocabulary preferences read from and write to a defaults store, using an
 * in-memory store that records its writes. Loading turns stored text into enum values and falls
 * back per key without touching the store. Each setter announces the change, then writes the text
 * form, and does both even if the value is the same. A second preferences object over the same
 * store must read back what the first one wrote.
 */
#include "App/Words/VocabularyPreferences.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/Support/DefaultsWrites.hpp"

namespace lumenvale {
namespace {

using P = VocabularyDictionaryProvider;
using S = VocabularyPronunciationSource;
constexpr auto providerKey = VocabularyPreferences::dictionaryProviderKey;
constexpr auto sourceKey = VocabularyPreferences::pronunciationSourceKey;
constexpr auto libraryKey = VocabularyPreferences::progressLibraryKey;

// The rows cover absent keys, valid text, text that matches nothing ("webster", or "OXFORDUK" in
// the wrong case), and values that are not text at all, such as 3 or true. Whatever the reason,
// the result is the same fallback pair, youdaoEnglishChinese and youdaoUS.
TEST(VocabularyPreferencesTests, LoadsStoredTextValuesAndFallsBackWithoutWritingAnything) {
    struct Case {
        std::optional<DefaultsValue> provider;
        std::optional<DefaultsValue> source;
        P expectedProvider;
        S expectedSource;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, P::youdaoEnglishChinese, S::youdaoUS},
        {DefaultsValue("merriamWebster"), DefaultsValue("oxfordUK"), P::merriamWebster, S::oxfordUK},
        {DefaultsValue("webster"), DefaultsValue("OXFORDUK"), P::youdaoEnglishChinese, S::youdaoUS},
        {DefaultsValue(3), DefaultsValue(true), P::youdaoEnglishChinese, S::youdaoUS},
        {DefaultsValue(DefaultsValue::Other{}), DefaultsValue(""), P::youdaoEnglishChinese, S::youdaoUS},
    };
    for (const auto& c : cases) {
        std::map<std::string, DefaultsValue, std::less<>> seeded;
        // An absent value is left out of the map, so the key is truly missing and not present with
        // an empty value.
        if (c.provider) seeded.emplace(providerKey, *c.provider);
        if (c.source) seeded.emplace(sourceKey, *c.source);
        // Unknown text in every row, so the library must come out as core each time whatever the
        // other two keys hold.
        seeded.emplace(libraryKey, DefaultsValue("someOtherLibrary"));
        InMemoryDefaultsStore defaults(seeded);
        VocabularyPreferences preferences(defaults);
        EXPECT_EQ(preferences.dictionaryProvider().get(), c.expectedProvider);
        EXPECT_EQ(preferences.pronunciationSource().get(), c.expectedSource);
        EXPECT_EQ(preferences.progressLibrary().get(), VocabularyProgressLibrary::core);
        // Writing the fallback back during load would destroy a value that this build does not
        // recognise.
        EXPECT_TRUE(defaults.writes().empty());
        // What matched no case is still there for a later version to read.
        EXPECT_EQ(defaults.value(providerKey), c.provider);
        EXPECT_EQ(defaults.value(libraryKey), DefaultsValue("someOtherLibrary"));
    }
}

TEST(VocabularyPreferencesTests, EverySetAnnouncesFirstThenWritesItsTextValueEvenWhenUnchanged) {
    InMemoryDefaultsStore defaults;
    VocabularyPreferences preferences(defaults);
    std::vector<std::string> seen;
    auto objectChange = preferences.objectWillChange().connect([&] { seen.push_back("object"); });
    // get() inside the callback still returns the old value while the argument is the new one. A
    // subscriber that needs the new value must use the argument.
    auto providerChange = preferences.dictionaryProvider().subscribe([&](P next) {
        // Announced before it is stored.
        seen.push_back(std::string(toString(preferences.dictionaryProvider().get())) + "->" +
                       std::string(toString(next)));
    });

    preferences.setDictionaryProvider(P::collins);
    // Same value again: it must still be announced, as "collins->collins", and written a second
    // time.
    preferences.setDictionaryProvider(P::collins);
    preferences.setPronunciationSource(S::cambridgeUK);
    preferences.setPronunciationSource(S::youdaoUS);
    preferences.setProgressLibrary(VocabularyProgressLibrary::core);

    // Five setter calls give five "object" entries. Only the two provider calls add a second
    // entry, and it comes after "object" in both cases.
    EXPECT_EQ(seen, (std::vector<std::string>{"object", "youdaoEnglishChinese->collins", "object",
                                              "collins->collins", "object", "object", "object"}));
    EXPECT_EQ(writesTo(defaults, providerKey), (std::vector<DefaultsValue>{"collins", "collins"}));
    EXPECT_EQ(writesTo(defaults, sourceKey), (std::vector<DefaultsValue>{"cambridgeUK", "youdaoUS"}));
    EXPECT_EQ(writesTo(defaults, libraryKey), (std::vector<DefaultsValue>{"core"}));
    EXPECT_EQ(VocabularyPreferences(defaults).pronunciationSource().get(), S::youdaoUS);
    // collins is not the fallback, so this shows that the value really came from the store.
    EXPECT_EQ(VocabularyPreferences(defaults).dictionaryProvider().get(), P::collins);
}

}  // namespace
}  // namespace lumenvale
