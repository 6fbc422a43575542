/*
 * Pins three things for each dictionary provider: the text it is stored under, the title shown for
 * it, and the web address built from a looked-up word. Stored text must convert back to the same
 * provider, since saved preferences depend on it. Addresses are checked from a table in which the
 * word goes either into the path or, for Youdao, into a query value, and the two places follow
 * different rules.
 */
#include "App/Words/VocabularyDictionaryProvider.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumenvale {
namespace {

using P = VocabularyDictionaryProvider;

// The order is part of the contract: entry i of the provider array must match row i here, so
// reordering the array fails as surely as renaming a value. Changing a stored text would leave
// preferences saved under the old one without a match.
TEST(VocabularyDictionaryProviderTests, StoredValuesAndTitlesInTheOrderShown) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"youdaoEnglishChinese", "有道英中"}, {"cambridgeEnglishChinese", "剑桥英中"}, {"cambridgeEnglish", "剑桥英英"},
        {"oxfordLearners", "牛津英英"},       {"collins", "柯林斯英英"},                {"longman", "朗文英英"},
        {"merriamWebster", "韦氏英英"},
    };
    // Has to stop the test on a mismatch, because the loop uses one index for both lists and would
    // run past the end of a shorter array.
    ASSERT_EQ(allVocabularyDictionaryProviders.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const P provider = allVocabularyDictionaryProviders[i];
        EXPECT_EQ(toString(provider), expected[i].first);
        EXPECT_EQ(title(provider), expected[i].second);
        EXPECT_EQ(vocabularyDictionaryProviderFromString(expected[i].first), provider);
    }
    // Matching is exact, letter case included. Unknown and empty text give no provider rather than
    // a default; choosing a fallback is left to the caller.
    EXPECT_EQ(vocabularyDictionaryProviderFromString("Longman"), std::nullopt);
    EXPECT_EQ(vocabularyDictionaryProviderFromString(""), std::nullopt);
}

// The word is trimmed first and judged afterwards, so " .. " is refused as ".." and whitespace
// alone counts as empty. For "café" the é is two UTF-8 bytes, C3 and A9, and becomes "%C3%A9". Dot
// words are refused only where the word is a path segment: Youdao accepts ".." because it sits in
// a query value. There a space becomes "%20" and a plus sign "%2B", so the two stay distinct.
TEST(VocabularyDictionaryProviderTests, PageAddresses) {
    struct Case {
        P provider;
        std::string word;
        // Empty means that no page can be opened for this word, not that the provider is unknown.
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {P::youdaoEnglishChinese, "apple", "https://dict.youdao.com/result?word=apple&lang=en"},
        {P::cambridgeEnglishChinese, "apple",
         "https://dictionary.cambridge.org/dictionary/english-chinese-simplified/apple"},
        {P::cambridgeEnglish, "apple", "https://dictionary.cambridge.org/dictionary/english/apple"},
        {P::oxfordLearners, "apple", "https://www.oxfordlearnersdictionaries.com/definition/english/apple"},
        {P::collins, "apple", "https://www.collinsdictionary.com/dictionary/english/apple"},
        {P::longman, "apple", "https://www.ldoceonline.com/dictionary/apple"},
        {P::merriamWebster, "apple", "https://www.merriam-webster.com/dictionary/apple"},
        // Trimmed, letter case kept, a space encoded.
        {P::longman, "  New York\n", "https://www.ldoceonline.com/dictionary/New%20York"},
        {P::cambridgeEnglish, " \t\n", std::nullopt},
        {P::youdaoEnglishChinese, "", std::nullopt},
        // Path encoding keeps unreserved characters and ":" and encodes every delimiter and UTF-8 byte.
        {P::merriamWebster, "a:b-c.d_e~f", "https://www.merriam-webster.com/dictionary/a:b-c.d_e~f"},
        {P::collins, "a/b?c#d", "https://www.collinsdictionary.com/dictionary/english/a%2Fb%3Fc%23d"},
        {P::longman, "it's(1)+x=y;z@w!$&,*[]", "https://www.ldoceonline.com/dictionary/"
                                                "it%27s%281%29%2Bx%3Dy%3Bz%40w%21%24%26%2C%2A%5B%5D"},
        {P::oxfordLearners, "café", "https://www.oxfordlearnersdictionaries.com/definition/english/caf%C3%A9"},
        // A dot segment would open another page of the site.
        {P::cambridgeEnglish, ".", std::nullopt},
        {P::merriamWebster, " .. ", std::nullopt},
        {P::longman, "...", "https://www.ldoceonline.com/dictionary/..."},
        // A query value cannot add or change a query item.
        {P::youdaoEnglishChinese, "a&lang=fr", "https://dict.youdao.com/result?word=a%26lang%3Dfr&lang=en"},
        {P::youdaoEnglishChinese, "x+y #z", "https://dict.youdao.com/result?word=x%2By%20%23z&lang=en"},
        {P::youdaoEnglishChinese, "..", "https://dict.youdao.com/result?word=..&lang=en"},
    };
    for (const auto& c : cases) {
        // The provider and the quoted word are printed on failure, since the rows share one
        // expectation and stray whitespace would otherwise be invisible.
        EXPECT_EQ(url(c.provider, c.word), c.address) << toString(c.provider) << " '" << c.word << "'";
    }
}

}  // namespace
}  // namespace lumenvale
