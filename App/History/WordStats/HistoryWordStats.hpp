#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Language/LanguageRecognizer.hpp"
#include "Platform/Language/WordTagger.hpp"

namespace lumenvale {

// Word statistics of one transcript: its tokens and lemmas ranked by frequency, with the sentences and places they
// occur in, the sentence count and the average sentence length. A plain value; build() computes it from a text and
// keeps no state between calls.
struct HistoryWordStats {
    // One accepted token in the text. Identified by id(): "<sentenceIndex>:<tokenIndexInSentence>".
    struct Occurrence {
        int sentenceIndex = 0;         // among the non-empty lines, from 0
        int tokenIndexInSentence = 0;  // among the accepted tokens of its line, from 0
        std::string token;             // the normalised surface token, never the lemma

        std::string id() const;
        friend bool operator==(const Occurrence&, const Occurrence&) = default;
    };

    // One distinct token (or one form of a lemma), identified by `token`.
    struct TokenEntry {
        int rank = 0;  // from 1
        std::string token;
        int count = 0;
        double share = 0;  // count / the total of the list it belongs to
        std::vector<int> sentenceIndices;  // distinct, ascending
        std::vector<Occurrence> occurrences;  // in text order

        friend bool operator==(const TokenEntry&, const TokenEntry&) = default;
    };

    // One distinct lemma, identified by `lemma`.
    struct VocabularyEntry {
        int rank = 0;  // from 1
        std::string lemma;
        int count = 0;     // occurrences of all its forms
        double share = 0;  // count / tokenCount
        std::vector<int> sentenceIndices;
        std::vector<Occurrence> occurrences;
        std::vector<TokenEntry> forms;  // ranked among themselves; shares divided by `count`

        friend bool operator==(const VocabularyEntry&, const VocabularyEntry&) = default;
    };

    // The natural-language services the builder uses.
    struct Environment {
        const LanguageRecognizer& recognizer;
        // One tagger per build, given the lines one by one.
        WordTaggerFactory makeTagger;

        // CLD2 and ICU with WordNet lemmas.
        static const Environment& standard();
    };

    std::string languageCode;  // e.g. "en"; empty only in the empty value
    int tokenCount = 0;
    int uniqueTokenCount = 0;
    int vocabularyCount = 0;
    int sentenceCount = 0;
    std::optional<double> durationSeconds;  // kept only when above 0
    double averageTokensPerSentence = 0;
    std::vector<TokenEntry> tokenEntries;
    std::vector<VocabularyEntry> vocabularyEntries;

    friend bool operator==(const HistoryWordStats&, const HistoryWordStats&) = default;

    static const HistoryWordStats& empty();

    // The statistics of `sourceText` (one sentence a line). `sentenceCount` is what the caller knows of, if
    // anything; `durationSeconds` the recording's length. Never fails: a text without words gives empty(). Touches
    // no shared state, so it may run on any thread; on a long transcript it takes a while, so not on the GUI thread.
    static HistoryWordStats build(std::string_view sourceText, std::optional<int> sentenceCount,
                                  std::optional<double> durationSeconds,
                                  const Environment& environment = Environment::standard());

private:
    struct Tally {
        int count = 0;
        std::vector<int> sentenceIndices;  // ascending as tallied: lines are walked in order
        std::vector<Occurrence> occurrences;

        void add(const Occurrence& occurrence);
    };

    // Folds quotes, lower-cases and expands contractions.
    static std::string prepare(std::string_view text);
    // The token a word's (or a lemma's) text stands for, or nothing when it holds no word.
    static std::optional<std::string> normalizeToken(std::string_view text);
    static std::vector<TokenEntry> rankedEntries(const std::unordered_map<std::string, Tally>& tallies, int total);
};

}  // namespace lumenvale
