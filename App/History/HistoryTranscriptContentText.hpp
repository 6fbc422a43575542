#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/History/HistoryTranscriptParagraphInfo.hpp"
#include "App/History/HistoryTranscriptWordRange.hpp"

namespace lumenvale {

// How the history transcript view cuts its text: paragraphs by line, words for the occurrence the word statistics
// point at. Pure; any thread.
namespace HistoryTranscriptContentText {

// The non-empty trimmed lines of the text, numbered from 0 without gaps.
std::vector<HistoryTranscriptParagraphInfo> paragraphInfos(std::string_view text);

// Maximal runs of characters made only of letters, marks, "-" and "'"; digits, spaces and other punctuation
// separate words.
std::vector<HistoryTranscriptWordRange> wordRanges(std::string_view text);

// The comparison key of a word: lower case, without other characters at its ends; none without a letter, and
// none for a single character other than "i" and "a".
std::optional<std::string> normalizedWord(std::string_view word);

// The word the word statistics mean by the token at `tokenIndexInSentence`: that word when its key is the token
// lower-cased, else the first word with that key, else the word at that index even though it differs.
std::optional<HistoryTranscriptWordRange> wordRange(std::string_view text, int tokenIndexInSentence,
                                                    std::string_view token);

}  // namespace HistoryTranscriptContentText

}  // namespace lumenvale
