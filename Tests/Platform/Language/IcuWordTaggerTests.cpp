#include "Platform/Language/IcuWordTagger.hpp"

#include <gtest/gtest.h>

#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

std::vector<std::string> texts(const std::vector<TaggedWord>& words) {
    std::vector<std::string> out;
    for (const auto& word : words) out.push_back(word.text);
    return out;
}

TEST(IcuWordTagger, KeepsWordsAndNumbersAndDropsPunctuationAndSpace) {
    IcuWordTagger tagger;
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"hello, world!", {"hello", "world"}},
        {"3d co2", {"3d", "co2"}},
        {"a well-known mother-in-law", {"a", "well-known", "mother-in-law"}},
        {"well - known", {"well", "known"}},
        {"well--known", {"well", "known"}},
        {"page 12-13", {"page", "12", "13"}},
        {"don't stop", {"don't", "stop"}},
        {"你好世界", {"你好", "世界"}},
        {"  ", {}},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(texts(tagger.words(line, "en")), expected) << line;
    }
}

TEST(IcuWordTagger, GivesLemmasForEnglishOnly) {
    IcuWordTagger tagger;
    ASSERT_TRUE(WordNetLemmatizer::shared()->hasData());
    const auto english = tagger.words("the children went running", "en");
    ASSERT_EQ(english.size(), 4u);
    EXPECT_EQ(english[0].lemma, "the");
    EXPECT_EQ(english[1].lemma, "child");
    EXPECT_EQ(english[2].lemma, "go");
    EXPECT_EQ(english[3].lemma, "run");
    EXPECT_EQ(tagger.words("blorfts", "en")[0].lemma, std::nullopt);
    for (const auto& word : tagger.words("the children went running", "fr")) {
        EXPECT_EQ(word.lemma, std::nullopt) << word.text;
    }
}

TEST(IcuWordTagger, OneTaggerServesManyLines) {
    IcuWordTagger tagger;
    EXPECT_EQ(texts(tagger.words("first line here", "en")).size(), 3u);
    EXPECT_EQ(texts(tagger.words("second", "en")), std::vector<std::string>{"second"});
    EXPECT_TRUE(tagger.words("", "en").empty());
}

TEST(IcuWordTagger, AnEmptyWordNetFolderLeavesTheWordsWithoutLemmas) {
    TemporaryFolder folder;
    const WordNetLemmatizer empty(folder.path());
    IcuWordTagger tagger(empty);
    const auto words = tagger.words("running children", "en");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].lemma, std::nullopt);
    EXPECT_EQ(words[1].lemma, std::nullopt);
}

}  // namespace
}  // namespace lumenvale
