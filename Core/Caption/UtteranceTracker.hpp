#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumenvale {

// Per-word timing and churn of the utterance in progress. A word is a maximal run of characters other than the
// blank (U+0020); tabs and line ends belong to words.
struct UtteranceTracker {
    std::vector<double> wordFirstSeen;                // position i: since when the hypothesis has had i + 1 words
    std::vector<std::optional<double>> wordRevealed;  // position i: when it was first revealed; as long as the above
    int committedWordCount = 0;                       // words already handed out to committed sentences
    std::vector<int> leadingChangeCounts;             // per live leading sentence: flushes that rewrote it
    int tailChangeCount = 0;                          // flushes whose tail did not extend the previous tail
    std::string prevTail;
    std::vector<std::string> prevDisplayLeading;

    // Follows the hypothesis's word count: new positions are first seen `at`, lost positions are forgotten.
    void alignWords(std::string_view fullText, double at);

    // One flushed hypothesis. Returns one churn entry per newly frozen sentence, which are taken to be the first
    // sentences of the previous flush's leading list.
    std::vector<int> observe(std::string_view fullText, const std::vector<std::string>& displayLeading,
                             const std::string& tail, int newlyFrozenCount, double at);

    static std::vector<std::string_view> words(std::string_view text);
    static std::size_t wordCount(std::string_view text);
};

}  // namespace lumenvale
