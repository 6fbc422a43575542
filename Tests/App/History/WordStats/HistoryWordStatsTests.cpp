/*
 * Runs texts through HistoryWordStats::build and checks the tokens, lemmas, counts and order that
 * come out. The fixture tests put a fake recogniser and a scripted tagger behind the builder: a
 * test sets the language, lemmas or words first, calls build, then reads both the result and the
 * calls the fakes recorded. The HistoryWordStatsReal tests use the standard environment or an ICU
 * tagger instead, so they depend on real language data. Both groups share one corpus and one
 * consistency check, which has to hold whichever tagger supplied the lemmas.
 */
#include "App/History/WordStats/HistoryWordStats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "Platform/Language/FakeLanguageRecognizer.hpp"
#include "Platform/Language/FakeWordTagger.hpp"
#include "Platform/Language/IcuWordTagger.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// The builder over a recogniser that answers "en" and a tagger that splits at spaces, with scripted lemmas.
class WordStatsFixture : public ::testing::Test {
protected:
    // The factory gets the fixture's own script, so lemmas and lines set before this call take
    // effect in it, and the calls it records can be read afterwards.
    HistoryWordStats build(std::string_view text, std::optional<int> sentenceCount = std::nullopt,
                           std::optional<double> duration = std::nullopt) {
        const HistoryWordStats::Environment environment{recognizer, FakeWordTagger::factory(script)};
        return HistoryWordStats::build(text, sentenceCount, duration, environment);
    }

    // Entries are grouped by token, so a line's word order has to be rebuilt: the map sorts the
    // occurrences of one sentence by their index. For "go went\ngo", sentence 0 gives go, went.
    // Two occurrences with the same index would overwrite each other and show up as a missing
    // word. A sentence without kept words gives an empty list.
    static std::vector<std::string> tokensOfSentence(const HistoryWordStats& stats, int sentence) {
        std::map<int, std::string> byIndex;
        for (const auto& entry : stats.tokenEntries) {
            for (const auto& occurrence : entry.occurrences) {
                if (occurrence.sentenceIndex == sentence) byIndex[occurrence.tokenIndexInSentence] = occurrence.token;
            }
        }
        std::vector<std::string> tokens;
        for (const auto& [index, token] : byIndex) tokens.push_back(token);
        return tokens;
    }

    // The pointer leads into the given stats, so keep that value alive while using it. A token
    // that was not kept gives null.
    static const HistoryWordStats::TokenEntry* token(const HistoryWordStats& stats, std::string_view text) {
        for (const auto& entry : stats.tokenEntries) {
            if (entry.token == text) return &entry;
        }
        return nullptr;
    }

    FakeLanguageRecognizer recognizer{"en"};
    std::shared_ptr<FakeWordTagger::Script> script = std::make_shared<FakeWordTagger::Script>();
};

TEST_F(WordStatsFixture, TextsWithoutWordsGiveTheEmptyValue) {
    // The last text does contain letters, but x and b stand alone and are dropped like the digits,
    // so it counts as having no words either.
    for (std::string_view text : {"", "\n\n  \n", "12 34.\n--- 5!", "x\n7 b"}) {
        // A sentence count and a valid duration are passed on purpose: without words, both must be
        // discarded rather than carried into the result.
        const auto stats = build(text, 3, 42.0);
        EXPECT_EQ(stats, HistoryWordStats::empty()) << text;
        EXPECT_EQ(stats.languageCode, "");
        EXPECT_EQ(stats.durationSeconds, std::nullopt);
    }
}

TEST_F(WordStatsFixture, ALineWithoutLettersKeepsItsSentenceIndex) {
    // The middle line yields no token yet still counts as a sentence, so "bye now" stays at index
    // 2 instead of moving up to 1.
    const auto stats = build("hello there\n1234 5678\nbye now");
    EXPECT_EQ(stats.sentenceCount, 3);
    EXPECT_EQ(tokensOfSentence(stats, 1), std::vector<std::string>{});
    EXPECT_EQ(tokensOfSentence(stats, 2), (std::vector<std::string>{"bye", "now"}));
    EXPECT_EQ(token(stats, "bye")->sentenceIndices, std::vector<int>{2});
    // The tagger never sees the line without letters.
    ASSERT_EQ(script->calls.size(), 2u);
    // Call index and sentence index differ here: sentence 2 is only the second line to be tagged.
    EXPECT_EQ(script->calls[1].first, "bye now");
}

TEST_F(WordStatsFixture, PreparationFoldsQuotesLowerCasesAndExpandsContractions) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"I won't go", {"i", "will", "not", "go"}},
        {"They're here", {"they", "are", "here"}},
        {"It's John's", {"it", "is", "john"}},
        {"don\u2019t", {"do", "not"}},
        {"\u201CCAN\u2019T\u201D", {"can", "not"}},
        {"I'm sure we'd say you'll see they've gone", {"i", "am", "sure", "we", "would", "say", "you", "will", "see",
                                                      "they", "have", "gone"}},
        {"Shan't", {"shall", "not"}},
    };
    for (const auto& [line, expected] : cases) {
        script->calls.clear();
        const auto stats = build(line);
        EXPECT_EQ(tokensOfSentence(stats, 0), expected) << line;
    }
}

TEST_F(WordStatsFixture, TokensAreNormalised) {
    // Single letters are dropped except "a" and "i", and so are single characters such as é and 中.
    // Hyphens and apostrophes go at the edges but stay inside a word. Digits separate: "co2"
    // leaves "co", "3d" leaves a lone d and disappears, and "h2o" stays one token with a space, "h
    // o".
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"x marks the spot", {"marks", "the", "spot"}},
        {"a b i c", {"a", "i"}},
        {"'tis --well well-known--", {"tis", "well", "well-known"}},
        {"co2 3d h2o", {"co", "h o"}},
        {"é 中 中文", {"中文"}},
    };
    for (const auto& [line, expected] : cases) {
        const auto stats = build(line);
        EXPECT_EQ(tokensOfSentence(stats, 0), expected) << line;
    }
}

TEST_F(WordStatsFixture, SentenceCountAverageAndDuration) {
    struct Case {
        std::optional<int> given;
        std::optional<double> duration;
        int sentences;
        std::optional<double> kept;
    };
    const std::string text = "one two\nthree\nfour five six";
    // The text has three lines. A given count of 10 is kept, but 1 is below the number of lines,
    // so 3 stands. Zero, negative and NaN durations are dropped; only 61.5 survives.
    for (const Case& c : {Case{std::nullopt, std::nullopt, 3, std::nullopt}, Case{10, 0.0, 10, std::nullopt},
                          Case{1, -4.0, 3, std::nullopt},
                          Case{std::nullopt, std::numeric_limits<double>::quiet_NaN(), 3, std::nullopt},
                          Case{3, 61.5, 3, 61.5}}) {
        const auto stats = build(text, c.given, c.duration);
        EXPECT_EQ(stats.sentenceCount, c.sentences);
        // Six tokens are divided by the count that was finally kept, so the given 10 yields 0.6
        // and three lines yield 2.0.
        EXPECT_DOUBLE_EQ(stats.averageTokensPerSentence, 6.0 / c.sentences);
        EXPECT_EQ(stats.durationSeconds, c.kept);
    }
}

TEST_F(WordStatsFixture, EqualCountsRankByTextAndHigherCountsFirst) {
    // "cherry" occurs in 2 of 4 tokens, hence the share of 0.5 and the first place although it
    // comes last in its line. "apple" and "banana" tie at one each and still get separate ranks, 2
    // and 3.
    const auto stats = build("banana apple cherry\ncherry");
    ASSERT_EQ(stats.tokenEntries.size(), 3u);
    EXPECT_EQ(stats.tokenEntries[0].token, "cherry");
    EXPECT_EQ(stats.tokenEntries[0].rank, 1);
    EXPECT_DOUBLE_EQ(stats.tokenEntries[0].share, 0.5);
    EXPECT_EQ(stats.tokenEntries[0].sentenceIndices, (std::vector<int>{0, 1}));
    EXPECT_EQ(stats.tokenEntries[1].token, "apple");
    EXPECT_EQ(stats.tokenEntries[2].token, "banana");
    EXPECT_EQ(stats.tokenEntries[2].rank, 3);
}

TEST_F(WordStatsFixture, TiesCompareComposedTexts) {
    // Decomposed "éclair" composes to U+00E9, which sorts after "z".
    const auto stats = build("e\u0301clair ezra");
    ASSERT_EQ(stats.tokenEntries.size(), 2u);
    EXPECT_EQ(stats.tokenEntries[0].token, "ezra");
    // Composition serves the comparison only; the entry keeps the decomposed spelling of the text.
    EXPECT_EQ(stats.tokenEntries[1].token, "e\u0301clair");
}

TEST_F(WordStatsFixture, ALemmaGathersItsForms) {
    // "go" has no scripted lemma and so stands for itself. "go!" and "--" are raw answers that
    // still have to be normalised, which the second build below relies on.
    script->lemmas = {{"went", "go"}, {"going", "go!"}, {"gone", "--"}};
    const auto stats = build("go went\ngo");
    ASSERT_EQ(stats.vocabularyEntries.size(), 1u);
    const auto& go = stats.vocabularyEntries[0];
    EXPECT_EQ(go.lemma, "go");
    EXPECT_EQ(go.count, 3);
    EXPECT_DOUBLE_EQ(go.share, 1.0);
    EXPECT_EQ(go.sentenceIndices, (std::vector<int>{0, 1}));
    ASSERT_EQ(go.forms.size(), 2u);
    EXPECT_EQ(go.forms[0].token, "go");
    EXPECT_DOUBLE_EQ(go.forms[0].share, 2.0 / 3.0);
    EXPECT_EQ(go.forms[1].token, "went");
    EXPECT_DOUBLE_EQ(go.forms[1].share, 1.0 / 3.0);
    // Lemma occurrences keep the surface token.
    EXPECT_EQ(go.occurrences[1].token, "went");

    // A lemma is normalised like a token; one that normalises to nothing gives way to the token.
    const auto more = build("going gone");
    ASSERT_EQ(more.vocabularyEntries.size(), 2u);
    EXPECT_EQ(more.vocabularyEntries[0].lemma, "go");
    EXPECT_EQ(more.vocabularyEntries[1].lemma, "gone");
}

TEST_F(WordStatsFixture, ADroppedWordDoesNotAdvanceTheCounter) {
    // An id is the sentence index and the token index. The lines "b c", "d" and "e" keep no word
    // but use up indices 1 to 3, so the last line is sentence 4. There x and 42 are skipped
    // without being numbered; if they were counted, the ids would be 4:1 and 4:3.
    const auto stats = build("a\nb c\nd\ne\nx echo 42 echo");
    const auto* echo = token(stats, "echo");
    ASSERT_NE(echo, nullptr);
    ASSERT_EQ(echo->occurrences.size(), 2u);
    EXPECT_EQ(echo->occurrences[0].id(), "4:0");
    EXPECT_EQ(echo->occurrences[1].id(), "4:1");
}

TEST_F(WordStatsFixture, DetectsLanguageOnceAndTagsEachLineWithIt) {
    recognizer.setLanguage("fr");
    // Both \r\n and U+2028 end a line, and the empty line between them vanishes. Outer spaces are
    // trimmed while the double space inside remains, and Ç is lower-cased too. The recogniser gets
    // all prepared lines in one text joined by \n, whereas the tagger gets them one by one.
    const auto stats = build("  Bonjour  Marie\r\n\u2028Ça VA");
    EXPECT_EQ(stats.languageCode, "fr");
    EXPECT_EQ(recognizer.texts(), std::vector<std::string>{"bonjour  marie\nça va"});
    EXPECT_EQ(script->taggersMade, 1);
    ASSERT_EQ(script->calls.size(), 2u);
    EXPECT_EQ(script->calls[0], (std::pair<std::string, std::string>{"bonjour  marie", "fr"}));
    EXPECT_EQ(script->calls[1], (std::pair<std::string, std::string>{"ça va", "fr"}));

    // When the recogniser has no answer, the language falls back to "en".
    recognizer.setLanguage(std::nullopt);
    EXPECT_EQ(build("hello").languageCode, "en");
}

TEST_F(WordStatsFixture, ScriptedWordsAreTakenAsTheTaggerGivesThem) {
    // The key is the line as prepared, in lower case, because that is what the tagger receives.
    // "world" has no lemma and so becomes its own.
    script->lines["hello, world"] = {{"hello", "hi"}, {"world", std::nullopt}};
    const auto stats = build("Hello, world");
    EXPECT_EQ(tokensOfSentence(stats, 0), (std::vector<std::string>{"hello", "world"}));
    ASSERT_EQ(stats.vocabularyEntries.size(), 2u);
    EXPECT_EQ(stats.vocabularyEntries[0].lemma, "hi");
}

// Every built value keeps the counts and lists consistent with each other.
void expectInvariants(const HistoryWordStats& stats) {
    EXPECT_EQ(stats.uniqueTokenCount, static_cast<int>(stats.tokenEntries.size()));
    EXPECT_EQ(stats.vocabularyCount, static_cast<int>(stats.vocabularyEntries.size()));
    // The search looks for a neighbour that does not rise, so a repeated index fails as well: {0,
    // 0, 1} is rejected. Empty and single-element lists pass.
    const auto strictlyAscending = [](const std::vector<int>& indices) {
        return std::adjacent_find(indices.begin(), indices.end(), std::greater_equal<>()) == indices.end();
    };
    std::map<std::string, int> tokenOf;  // occurrence id -> times listed
    int tokenSum = 0;
    for (const auto& entry : stats.tokenEntries) {
        tokenSum += entry.count;
        EXPECT_EQ(entry.count, static_cast<int>(entry.occurrences.size()));
        EXPECT_TRUE(strictlyAscending(entry.sentenceIndices));
        for (const auto& occurrence : entry.occurrences) {
            EXPECT_EQ(occurrence.token, entry.token);
            ++tokenOf[occurrence.id()];
        }
    }
    EXPECT_EQ(tokenSum, stats.tokenCount);
    // These two tally the same occurrence ids as tokenOf, by lemma and by form, so the three
    // groupings can be compared below.
    std::map<std::string, int> lemmaOf;
    std::map<std::string, int> formOf;
    int lemmaSum = 0;
    for (const auto& entry : stats.vocabularyEntries) {
        lemmaSum += entry.count;
        EXPECT_TRUE(strictlyAscending(entry.sentenceIndices));
        int formSum = 0;
        for (const auto& form : entry.forms) {
            formSum += form.count;
            EXPECT_TRUE(strictlyAscending(form.sentenceIndices));
            for (const auto& occurrence : form.occurrences) ++formOf[occurrence.id()];
        }
        EXPECT_EQ(formSum, entry.count) << entry.lemma;
        for (const auto& occurrence : entry.occurrences) ++lemmaOf[occurrence.id()];
    }
    EXPECT_EQ(lemmaSum, stats.tokenCount);
    // The map holds distinct ids, so two tokens sharing a position would make it smaller than the
    // token count.
    EXPECT_EQ(static_cast<int>(tokenOf.size()), stats.tokenCount);
    // Looking up an id that a tally lacks inserts zero, so an occurrence missing from its lemma or
    // form fails here just like one listed twice.
    for (const auto& [id, times] : tokenOf) {
        EXPECT_EQ(times, 1) << id;
        EXPECT_EQ(lemmaOf[id], 1) << id;
        EXPECT_EQ(formOf[id], 1) << id;
    }
    // Starting at 1 keeps i - 1 in range, and an empty list skips the loop. Only the counts are
    // compared; the order of ties has its own tests.
    for (std::size_t i = 1; i < stats.tokenEntries.size(); ++i) {
        EXPECT_GE(stats.tokenEntries[i - 1].count, stats.tokenEntries[i].count);
    }
}

constexpr std::string_view kCorpus =
    "The children went to the river, and they found a boat that nobody had seen before.\n"
    "\n"
    "It's a well-known story: the boat's owner saw them running, and he didn't shout.\n"
    "They're running again; the children are RUNNING faster than ever.\n"
    "42 -- 17\n"
    "I won't go where you'll go, said the girl, but she went anyway.\n"
    "Went, goes, going, gone: all of them are forms of go.\n";

TEST_F(WordStatsFixture, InvariantsHoldOverACorpus) {
    script->lemmas = {{"went", "go"}, {"goes", "go"}, {"going", "go"}, {"gone", "go"}, {"children", "child"},
                      {"running", "run"}, {"found", "find"}, {"saw", "see"}};
    // The blank line gets no index but "42 -- 17" does, which makes six sentences; the given 4 is
    // lower and gives way.
    const auto stats = build(kCorpus, 4, 30.0);
    EXPECT_EQ(stats.sentenceCount, 6);
    expectInvariants(stats);
}

TEST(HistoryWordStatsReal, InvariantsHoldOverACorpus) {
    const auto stats = HistoryWordStats::build(kCorpus, std::nullopt, std::nullopt);
    EXPECT_EQ(stats.languageCode, "en");
    expectInvariants(stats);
    // Gives null for an absent lemma, so each lookup is asserted before its count is read.
    const auto lemma = [&](std::string_view text) -> const HistoryWordStats::VocabularyEntry* {
        for (const auto& entry : stats.vocabularyEntries) {
            if (entry.lemma == text) return &entry;
        }
        return nullptr;
    };
    ASSERT_NE(lemma("go"), nullptr);
    EXPECT_EQ(lemma("go")->count, 9);  // go ×3, went ×3, goes, going, gone
    ASSERT_NE(lemma("run"), nullptr);
    // "running" occurs once in the story line and twice in the next, where RUNNING counts only
    // because the text is lower-cased first.
    EXPECT_EQ(lemma("run")->count, 3);
    ASSERT_NE(lemma("child"), nullptr);
    ASSERT_NE(lemma("well-known"), nullptr);
}

TEST(HistoryWordStatsReal, DropsDigitsInsideWords) {
    // "3d" leaves only the single letter d, which is dropped, so "co" from "co2" is the sole
    // token.
    const auto stats = HistoryWordStats::build("3d co2", std::nullopt, std::nullopt);
    ASSERT_EQ(stats.tokenEntries.size(), 1u);
    EXPECT_EQ(stats.tokenEntries[0].token, "co");
}

TEST(HistoryWordStatsReal, NamesTheLanguage) {
    EXPECT_EQ(HistoryWordStats::build("We walked along the beach and talked about the summer holidays.",
                                      std::nullopt, std::nullopt)
                  .languageCode,
              "en");
    const auto chinese = HistoryWordStats::build("今天天气很好，我们一起去公园散步，然后在湖边吃午饭。", std::nullopt,
                                                 std::nullopt);
    EXPECT_EQ(chinese.languageCode, "zh-Hans");
    // The sentence has no spaces, so reaching more than three tokens takes real word segmentation.
    // The bound is loose so that the test does not depend on the exact split.
    EXPECT_GT(chinese.tokenCount, 3);
}

TEST(HistoryWordStatsReal, WithoutWordNetDataEveryLemmaIsItsToken) {
    TemporaryFolder folder;
    // Set this before defaultFolder is called, so that the lemmatizer is pointed at the empty
    // folder.
    ScopedEnvironment searchDir("WNSEARCHDIR", folder.path().c_str());
    const WordNetLemmatizer lemmatizer(WordNetLemmatizer::defaultFolder());
    // The lambda captures the lemmatizer by reference, so it must outlive the environment and the
    // build. Only the tagger is replaced; the recogniser is the standard one.
    const HistoryWordStats::Environment environment{HistoryWordStats::Environment::standard().recognizer,
                                                    [&] { return std::make_unique<IcuWordTagger>(lemmatizer); }};
    const auto stats = HistoryWordStats::build("The children went running", std::nullopt, std::nullopt, environment);
    // With no dictionary data, "children", "went" and "running" stay as they are: four words, four
    // entries, each with itself as its only form.
    ASSERT_EQ(stats.vocabularyEntries.size(), 4u);
    for (const auto& entry : stats.vocabularyEntries) {
        ASSERT_EQ(entry.forms.size(), 1u);
        EXPECT_EQ(entry.forms[0].token, entry.lemma);
    }
}

}  // namespace
}  // namespace lumenvale
