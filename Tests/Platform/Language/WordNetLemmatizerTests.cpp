#include "Platform/Language/WordNetLemmatizer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

TEST(WordNetLemmatizer, GivesTheDictionaryFormOfInflectedWords) {
    const auto shared = WordNetLemmatizer::shared();
    const WordNetLemmatizer& lemmatizer = *shared;
    ASSERT_TRUE(lemmatizer.hasData()) << "wordnet-base is not installed";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"went", "go"},       {"running", "run"},   {"children", "child"}, {"found", "find"},  {"saw", "see"},
        {"cats", "cat"},      {"boxes", "box"},     {"studies", "study"},  {"happier", "happy"}, {"women", "woman"},
        {"is", "be"},         {"were", "be"},       {"has", "have"},       {"did", "do"},      {"as", "as"},
        {"us", "us"},         {"his", "his"},       {"go", "go"},          {"Went", "go"},     {"well-known", "well-known"},
    };
    for (const auto& [word, lemma] : cases) {
        EXPECT_EQ(lemmatizer.lemma(word), lemma) << word;
    }
}

TEST(WordNetLemmatizer, TheSharedTablesGoOnceReleasedAndNoTaggerHoldsThem) {
    auto held = WordNetLemmatizer::shared();
    ASSERT_TRUE(held->hasData()) << "wordnet-base is not installed";
    EXPECT_EQ(WordNetLemmatizer::shared(), held);
    const std::weak_ptr<const WordNetLemmatizer> watch = held;

    WordNetLemmatizer::releaseShared();
    // A holder keeps answering after the program let go.
    EXPECT_EQ(held->lemma("went"), "go");
    EXPECT_FALSE(watch.expired());
    held.reset();
    EXPECT_TRUE(watch.expired());

    // The next use loads them again.
    const auto again = WordNetLemmatizer::shared();
    EXPECT_EQ(again->lemma("children"), "child");
}

TEST(WordNetLemmatizer, KnowsNoLemmaForWordsOutsideWordNet) {
    const auto shared = WordNetLemmatizer::shared();
    const WordNetLemmatizer& lemmatizer = *shared;
    ASSERT_TRUE(lemmatizer.hasData());
    for (std::string_view word : {"", "blorft", "zzzqx", "über", "h2x"}) {
        EXPECT_EQ(lemmatizer.lemma(word), std::nullopt) << word;
    }
}

TEST(WordNetLemmatizer, ReportsWhatItKnowsAndHowOftenItWasTagged) {
    const auto shared = WordNetLemmatizer::shared();
    const WordNetLemmatizer& lemmatizer = *shared;
    ASSERT_TRUE(lemmatizer.hasData());
    EXPECT_TRUE(lemmatizer.knows("go"));
    EXPECT_TRUE(lemmatizer.knows("the"));  // the closed-class table only
    EXPECT_FALSE(lemmatizer.knows("went"));
    // go: 4 noun and 30 verb senses, 21 of them tagged (and one adjective sense).
    EXPECT_GT(lemmatizer.counts("go").tagged, 20);
    EXPECT_GT(lemmatizer.counts("go").senses, 30);
    EXPECT_EQ(lemmatizer.counts("the").tagged, 0);
}

// The tie order: a higher tagged count first, then noun, verb, adjective, adverb, then the lower text.
TEST(WordNetLemmatizer, ChoosesAmongCandidatesByCountThenPartOfSpeech) {
    TemporaryFolder folder;
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
    };
    write("index.noun", "  1 licence line\nfoo n 1 0 1 2 00000001\nbar n 1 0 1 1 00000002\n");
    write("index.verb", "fooe v 1 1 @ 1 2 00000003\nbar v 1 0 1 5 00000004\nbaz v 1 0 1 1 00000005\n");
    write("index.adj", "");
    write("index.adv", "");
    write("noun.exc", "");
    write("verb.exc", "bazzed baz bar\n");
    write("adj.exc", "");
    write("adv.exc", "");
    const WordNetLemmatizer lemmatizer(folder.path());
    ASSERT_TRUE(lemmatizer.hasData());
    EXPECT_EQ(lemmatizer.lemma("foos"), "foo");    // noun foo (2) ties verb fooe (2): the noun wins
    EXPECT_EQ(lemmatizer.lemma("bars"), "bar");    // verb bar (5) beats noun bar (1)
    EXPECT_EQ(lemmatizer.lemma("bazzed"), "bar");  // both exceptions are lemmas; bar is tagged more often
    EXPECT_EQ(lemmatizer.lemma("quux"), std::nullopt);
}

TEST(WordNetLemmatizer, WithoutDataOnlyTheClosedClassTableAnswersAndItSaysSo) {
    TemporaryFolder folder;
    ScopedRecordingLog log;
    const WordNetLemmatizer lemmatizer(folder.path());
    EXPECT_FALSE(lemmatizer.hasData());
    EXPECT_EQ(lemmatizer.lemma("running"), std::nullopt);
    EXPECT_EQ(lemmatizer.lemma("was"), "be");
    const auto entries = log.backend().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("WordNet"), std::string::npos);
}

}  // namespace
}  // namespace lumenvale
