/*
 * Cuts transcript text into numbered lines and into words, and finds the word a statistics token
 * stands for. The word functions share one character test, so the byte ranges cut from a sentence
 * and the keys compared with them agree on where a word ends. The lookup joins both: it cuts the
 * sentence first, then builds a key for each range it tries.
 */
#include "App/History/HistoryTranscriptContentText.hpp"

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

bool isTranscriptWordCharacter(std::string_view character) {
    return character == "-" || character == "'" || UnicodeText::isLetterOrMark(character);
}

}  // namespace

std::vector<HistoryTranscriptParagraphInfo> HistoryTranscriptContentText::paragraphInfos(std::string_view text) {
    std::vector<HistoryTranscriptParagraphInfo> paragraphs;
    // An empty text takes one pass and yields nothing. "a\n\n b" gives the pieces "a", "" and "
    // b"; the blank one takes no number, so the result is 0 "a" and 1 "b".
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = UnicodeText::trimmed(text.substr(start, end - start));
        if (!piece.empty()) {
            paragraphs.push_back({static_cast<int>(paragraphs.size()), std::string(piece)});
        }
        start = end + 1;
    }
    return paragraphs;
}

std::vector<HistoryTranscriptWordRange> HistoryTranscriptContentText::wordRanges(std::string_view text) {
    std::vector<HistoryTranscriptWordRange> ranges;
    // A plain flag and offset: GCC's optimiser wrongly calls an optional's value maybe-uninitialised here.
    bool inRun = false;
    std::size_t runStart = 0;
    for (const auto& character : UnicodeText::characters(text)) {
        // A byte distance, which holds only while each character's text points into the same
        // buffer as `text`.
        const auto offset = static_cast<std::size_t>(character.text.data() - text.data());
        if (isTranscriptWordCharacter(character.text)) {
            if (!inRun) runStart = offset;
            inRun = true;
        } else if (inRun) {
            ranges.push_back({runStart, offset});
            inRun = false;
        }
    }
    // A word that reaches the end of the text has no separator to close it.
    if (inRun) ranges.push_back({runStart, text.size()});
    return ranges;
}

std::optional<std::string> HistoryTranscriptContentText::normalizedWord(std::string_view word) {
    std::string kept;
    for (const auto& character : UnicodeText::characters(word)) {
        if (isTranscriptWordCharacter(character.text)) {
            kept += character.text;
        } else {
            // The space keeps the parts apart: "ab1cd" becomes "ab cd", not "abcd".
            kept += ' ';
        }
    }
    std::string_view view = kept;
    const auto isEdge = [](char c) { return c == ' ' || c == '-' || c == '\''; };
    while (!view.empty() && isEdge(view.front())) view.remove_prefix(1);
    while (!view.empty() && isEdge(view.back())) view.remove_suffix(1);
    std::string key = UnicodeText::lowercased(view);
    if (!UnicodeText::hasLetter(key)) return std::nullopt;
    if (UnicodeText::characterCount(key) < 2 && key != "i" && key != "a") return std::nullopt;
    return key;
}

std::optional<HistoryTranscriptWordRange> HistoryTranscriptContentText::wordRange(std::string_view text,
                                                                                  int tokenIndexInSentence,
                                                                                  std::string_view token) {
    if (tokenIndexInSentence < 0) return std::nullopt;
    const auto ranges = wordRanges(text);
    if (ranges.empty()) return std::nullopt;
    const std::string target = UnicodeText::lowercased(token);
    const auto index = static_cast<std::size_t>(tokenIndexInSentence);
    const auto keyAt = [&](const HistoryTranscriptWordRange& range) {
        return normalizedWord(text.substr(range.begin, range.end - range.begin));
    };
    // Runs without a key, such as "--", still count towards the index. In "we go we stay", index 2
    // with "We" gives the second "we"; index 1 lands on "go", so the search below returns the
    // first "we".
    if (index < ranges.size() && keyAt(ranges[index]) == target) return ranges[index];
    for (const auto& range : ranges) {
        if (keyAt(range) == target) return range;
    }
    if (index < ranges.size()) return ranges[index];
    return std::nullopt;
}

}  // namespace lumenvale
