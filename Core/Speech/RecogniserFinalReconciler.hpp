#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Speech/RecogniserFinalReconcileCandidate.hpp"
#include "Core/Speech/RecogniserFinalReconcileOutcome.hpp"

namespace lumenvale {

// Decides what the live transcriber emits for a final result: the final, the last partial in its place (when the
// final collapsed, came back garbled or with a hopeless confidence), or nothing (a punctuation-only final, or a
// fragment of audio already covered by a substituted partial). Pure and stateless.
namespace RecogniserFinalReconciler {

inline constexpr double replacementWindowToleranceSeconds = 0.12;
inline constexpr double fragmentGapSeconds = 0.2;
inline constexpr std::size_t similarityWindowCharacters = 240;
inline constexpr std::size_t outputPreviewLimit = 220;

RecogniserFinalReconcileOutcome reconcile(const RecogniserFinalReconcileCandidate& final,
                                          const std::optional<RecogniserFinalReconcileCandidate>& lastPartial,
                                          std::optional<double> suppressedFinalsUntilAudioTime);

// The last partial's text written as the final writes the words they share: a word the final starts with a
// capital, or ends a sentence with inside it, is written so; the final's sentence end closes the text. Also which
// final word each partial word agrees with (the same word after normalising, in order).
struct WrittenAsFinal {
    std::string text;
    std::vector<std::optional<std::size_t>> agreeingFinalWords;
};
WrittenAsFinal writtenAsFinal(std::string_view partial, std::string_view final);

// Text measures behind the decision. Alphanumeric means a letter, mark or number scalar.
std::size_t usefulScalarCount(std::string_view text);
bool isPunctuationOnly(std::string_view text);
// Share of non-alphanumeric scalars among the scalars that are not white space; none when there are none.
std::optional<double> punctuationRatio(std::string_view text);
bool hasLongPunctuationRun(std::string_view text);
// Lower-cased, without scalars that are neither alphanumeric nor white space, words joined by single spaces.
std::string normalized(std::string_view text);
bool hasRepeatedOpeningToken(std::string_view text);
// Edit distance over characters, compared by canonical equivalence.
std::size_t levenshteinDistance(std::string_view a, std::string_view b);
// 1 − distance ÷ longer length over the first 240 characters of both normalised texts, within 0...1.
double normalizedSimilarity(std::string_view a, std::string_view b);

// The text, or its first `limit` characters followed by "...<truncated N chars>" (three full stops): the form of
// the decision record's output preview.
std::string truncatedWithFullStops(std::string_view text, std::size_t limit);

}  // namespace RecogniserFinalReconciler

}  // namespace lumenvale
