/*
 * Checks how a word and a pronunciation source lead to an audio clip. There are two routes:
 * directURLs builds the clip address from the word alone, while lookupURLs gives a dictionary page
 * in whose HTML firstAudioURL then finds the clip. pageDirectory links the steps of the second
 * route by naming the directory for the wanted accent. Only strings go in and out, so nothing is
 * fetched.
 */
#include "App/Words/VocabularyPronunciationAudioSource.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumenvale {
namespace {

using S = VocabularyPronunciationSource;
using List = std::vector<std::string>;
namespace Audio = VocabularyPronunciationAudioSource;

// Array order, stored text and title are pinned together, row by row. The stored text must convert
// back to the same source, with letter case significant.
TEST(VocabularyPronunciationAudioSourceTests, StoredValuesAndTitlesInTheOrderShown) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"youdaoUS", "有道美音"},  {"youdaoUK", "有道英音"},  {"cambridgeUS", "剑桥美音"}, {"cambridgeUK", "剑桥英音"},
        {"collinsUS", "柯林斯美音"}, {"collinsUK", "柯林斯英音"}, {"oxfordUS", "牛津美音"},    {"oxfordUK", "牛津英音"},
    };
    // The loop indexes both lists by i, so a length mismatch must end the test before it.
    ASSERT_EQ(allVocabularyPronunciationSources.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(toString(allVocabularyPronunciationSources[i]), expected[i].first);
        EXPECT_EQ(title(allVocabularyPronunciationSources[i]), expected[i].second);
        EXPECT_EQ(vocabularyPronunciationSourceFromString(expected[i].first), allVocabularyPronunciationSources[i]);
    }
    EXPECT_EQ(vocabularyPronunciationSourceFromString("youdaous"), std::nullopt);
}

// Cambridge and Oxford file a clip under the first letter, then up to three letters, then the
// word: "apple" gives a/app/apple/, and "go", shorter than three, gives g/go/go/. Oxford also puts
// the accent into the file name, as in "go__1_us_1". Collins has one flat folder with an en_us_ or
// en_gb_ prefix.
TEST(VocabularyPronunciationAudioSourceTests, DirectClipAddresses) {
    struct Case {
        S source;
        std::string word;
        // An empty list means that there is no direct clip to try, which is a normal result and
        // not an error.
        List addresses;
    };
    // All sources trim the word, but they differ afterwards. Youdao keeps letter case and
    // percent-encodes, so " Don't \n" becomes "Don%27t", with type=2 for the American voice and
    // type=1 for the British one. The others lowercase the word and accept only the letters a to
    // z, which rules out the apostrophe, the é, the hyphen, the space and the digit in the rows
    // below.
    const Case cases[] = {
        {S::cambridgeUK, "apple", {"https://dictionary.cambridge.org/media/english/uk_pron/a/app/apple/apple.mp3"}},
        {S::cambridgeUS, " Apple ", {"https://dictionary.cambridge.org/media/english/us_pron/a/app/apple/apple.mp3"}},
        {S::collinsUS, "apple", {"https://www.collinsdictionary.com/sounds/hwd_sounds/en_us_apple.mp3"}},
        {S::collinsUK, "Apple", {"https://www.collinsdictionary.com/sounds/hwd_sounds/en_gb_apple.mp3"}},
        {S::oxfordUK, "apple",
         {"https://www.oxfordlearnersdictionaries.com/media/english/uk_pron/a/app/apple/apple__1_gb_1.mp3"}},
        {S::oxfordUS, "go", {"https://www.oxfordlearnersdictionaries.com/media/english/us_pron/g/go/go/go__1_us_1.mp3"}},
        {S::youdaoUS, " Don't \n", {"https://dict.youdao.com/dictvoice?audio=Don%27t&type=2"}},
        {S::youdaoUK, "café", {"https://dict.youdao.com/dictvoice?audio=caf%C3%A9&type=1"}},
        // A query value cannot add or change a query item.
        {S::youdaoUS, "a&type=1", {"https://dict.youdao.com/dictvoice?audio=a%26type%3D1&type=2"}},
        {S::youdaoUK, "x+y#", {"https://dict.youdao.com/dictvoice?audio=x%2By%23&type=1"}},
        // Only letter words for the others.
        {S::cambridgeUS, "don't", {}},
        {S::cambridgeUS, "café", {}},
        {S::collinsUK, "ice-cream", {}},
        {S::oxfordUK, "New York", {}},
        {S::oxfordUS, "mp3", {}},
        {S::youdaoUS, "   ", {}},
        {S::cambridgeUK, "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Audio::directURLs(c.source, c.word), c.addresses) << toString(c.source) << " '" << c.word << "'";
    }
}

// Pages exist for four of the eight sources. Both Cambridge accents share one page, so the accent
// has to be picked later by directory. The word is lowercased, but unlike directURLs nothing trims
// it.
TEST(VocabularyPronunciationAudioSourceTests, LookupPagesOnlyForCambridgeAndOxfordAndNeverTrimmed) {
    for (const S source : {S::youdaoUS, S::youdaoUK, S::collinsUS, S::collinsUK}) {
        EXPECT_EQ(Audio::lookupURLs(source, "apple"), List{}) << toString(source);
    }
    EXPECT_EQ(Audio::lookupURLs(S::cambridgeUS, "Apple"),
              List{"https://dictionary.cambridge.org/dictionary/english/apple"});
    EXPECT_EQ(Audio::lookupURLs(S::cambridgeUK, "apple"),
              List{"https://dictionary.cambridge.org/dictionary/english/apple"});
    EXPECT_EQ(Audio::lookupURLs(S::oxfordUK, "apple"),
              List{"https://www.oxfordlearnersdictionaries.com/definition/english/apple"});
    // The trailing space stays and fails the letters-only rule, so there is no page. Callers have
    // to trim first.
    EXPECT_EQ(Audio::lookupURLs(S::oxfordUS, "apple "), List{});
    // An empty word contains no wrong letter and therefore passes, giving the bare folder address
    // instead of an empty list. Callers that do not want that page must check for an empty word
    // themselves.
    EXPECT_EQ(Audio::lookupURLs(S::cambridgeUS, ""), List{"https://dictionary.cambridge.org/dictionary/english/"});
    EXPECT_EQ(Audio::lookupURLs(S::oxfordUS, ""), List{"https://www.oxfordlearnersdictionaries.com/definition/english/"});
}

// Only the accent decides the directory; Cambridge and Oxford use the same two names. Collins and
// Youdao are not covered, as they have no lookup page.
TEST(VocabularyPronunciationAudioSourceTests, PageDirectories) {
    EXPECT_EQ(Audio::pageDirectory(S::cambridgeUS), "us_pron");
    EXPECT_EQ(Audio::pageDirectory(S::oxfordUS), "us_pron");
    EXPECT_EQ(Audio::pageDirectory(S::cambridgeUK), "uk_pron");
    EXPECT_EQ(Audio::pageDirectory(S::oxfordUK), "uk_pron");
}

// A match is a src value that contains the accent's directory and ends in ".mp3" right before the
// closing quote. In the second row "/x.mp3" lacks the directory and "b.mp3?v=1" has text after the
// extension, so "b&amp;c.mp3" is the first match and d.mp3 is not reached.
TEST(VocabularyPronunciationAudioSourceTests, AudioAddressInAPage) {
    // The base for relative addresses and the host that a result must stay on. Its folder is
    // /dictionary/english/, so "../../media" climbs two levels and lands on /media.
    const std::string page = "https://dictionary.cambridge.org/dictionary/english/apple";
    struct Case {
        std::string html;
        std::optional<std::string> address;
    };
    // An explicit port 443 equals the https default and is accepted, and the result keeps it as
    // written. A scheme in capitals does not get round the host comparison.
    const Case cases[] = {
        {R"(<source src="/media/english/us_pron/a/app/apple/apple.mp3"/>)",
         "https://dictionary.cambridge.org/media/english/us_pron/a/app/apple/apple.mp3"},
        // The first match wins; "&amp;" becomes "&".
        {R"(<a src="/x.mp3"> <s src="/media/english/us_pron/a/b.mp3?v=1"> <s src="/media/english/us_pron/b&amp;c.mp3">)"
         R"( <s src="/media/english/us_pron/d.mp3">)",
         "https://dictionary.cambridge.org/media/english/us_pron/b&c.mp3"},
        // Another directory does not match.
        {R"(<s src="/media/english/uk_pron/a/app/apple/apple.mp3">)", std::nullopt},
        {"no audio here", std::nullopt},
        // Relative to the page's folder, and scheme-relative on the same host.
        {R"(<s src="../../media/english/us_pron/a.mp3">)",
         "https://dictionary.cambridge.org/media/english/us_pron/a.mp3"},
        {R"(<s src="//dictionary.cambridge.org/media/english/us_pron/a.mp3">)",
         "https://dictionary.cambridge.org/media/english/us_pron/a.mp3"},
        {R"(<s src="https://dictionary.cambridge.org/media/english/us_pron/a.mp3">)",
         "https://dictionary.cambridge.org/media/english/us_pron/a.mp3"},
        // The page decides the next fetch: only https on the page's host, default port, no user info.
        {R"(<s src="http://dictionary.cambridge.org/media/english/us_pron/a.mp3">)", std::nullopt},
        {R"(<s src="https://evil.example/media/english/us_pron/a.mp3">)", std::nullopt},
        {R"(<s src="//evil.example/media/english/us_pron/a.mp3">)", std::nullopt},
        {R"(<s src="https://user:pw@dictionary.cambridge.org/media/english/us_pron/a.mp3">)", std::nullopt},
        {R"(<s src="https://dictionary.cambridge.org:8443/media/english/us_pron/a.mp3">)", std::nullopt},
        {R"(<s src="https://dictionary.cambridge.org:443/media/english/us_pron/a.mp3">)",
         "https://dictionary.cambridge.org:443/media/english/us_pron/a.mp3"},
        {R"(<s src="file:///media/english/us_pron/a.mp3">)", std::nullopt},
        {R"(<s src="HTTPS://evil.example/media/english/us_pron/a.mp3">)", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Audio::firstAudioURL(c.html, page, "us_pron"), c.address) << c.html;
    }
    // The same kind of address that the table rejects for us_pron is found once uk_pron is asked
    // for, so the directory argument alone selects the accent.
    EXPECT_EQ(Audio::firstAudioURL(R"(<s src="/media/english/uk_pron/a.mp3">)", page, "uk_pron"),
              "https://dictionary.cambridge.org/media/english/uk_pron/a.mp3");
}

}  // namespace
}  // namespace lumenvale
