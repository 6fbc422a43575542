/*
 * Decides what to emit for a final speech result: the final itself, the words of the last partial,
 * or nothing. reconcile first drops finals that are punctuation alone or lie in a suppressed
 * stretch of audio, then weighs the rest against the last partial through judgeFinal, flawReasons
 * and prefersPartial. When the partial wins, writtenAsFinal carries the final's capitals and
 * sentence marks over to its words. No state is kept between calls: a horizon set by one outcome
 * takes effect when the caller passes it to a later reconcile.
 */
#include "Core/Speech/RecogniserFinalReconciler.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <vector>

#include "Core/Speech/RecogniserText.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::RecogniserFinalReconciler {

namespace {

// The least share of punctuation, white space aside, at which a short final counts as garbled.
// "a?!" has 2 marks in 3 scalars, about 0.67, and reaches it; "a." has 1 in 2 and does not.
constexpr double garbleShare = 0.55;
constexpr double collapseSimilarity = 0.78;
constexpr double lowSimilarity = 0.75;
// The three confidence bounds nest: a final at 0.04 is extremely low, very low and low at once, so
// its reasons name both of the lower two.
constexpr double extremelyLowConfidence = 0.05;
constexpr double veryLowConfidence = 0.12;
constexpr double lowConfidence = 0.5;
constexpr std::size_t usablePartialScalars = 6;
constexpr std::int64_t usablePartialWords = 2;
constexpr std::string_view alternativesOption = "reporting.alternativeTranscriptions";

std::vector<char32_t> scalars(std::string_view text) {
    std::vector<char32_t> result;
    result.reserve(text.size());
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    while (offset < length) {
        UChar32 scalar;
        // U8_NEXT moves offset past the sequence it read and gives a negative value for an
        // ill-formed one. That becomes U+FFFD, which is no letter and so counts as punctuation in
        // the checks below.
        U8_NEXT(bytes, offset, length, scalar);
        result.push_back(scalar < 0 ? U'\uFFFD' : static_cast<char32_t>(scalar));
    }
    return result;
}

bool isAlphanumeric(char32_t scalar) {
    // Combining marks count along with letters and numbers, so an accent stored as its own scalar
    // is not taken for punctuation.
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isWhiteSpace(char32_t scalar) { return u_isUWhiteSpace(static_cast<UChar32>(scalar)) != 0; }

bool startsWithJunk(std::string_view text) {
    // An opening quote or bracket counts as junk too. This is why prefersPartial acts on it only
    // together with extremely low confidence.
    const auto trimmed = scalars(UnicodeText::trimmed(text));
    return !trimmed.empty() && !isAlphanumeric(trimmed.front());
}

// Characters of a text for the edit distance: canonically equivalent characters get the same key.
std::vector<std::u32string> characterKeys(std::string_view text, std::size_t limit) {
    std::vector<std::u32string> keys;
    for (const auto& character : UnicodeText::characters(text)) {
        if (keys.size() == limit) break;
        if (character.scalar != 0) {
            keys.emplace_back(1, character.scalar);
        } else {
            // NFC joins a letter and its combining accent where a composed form exists: "e" with
            // U+0301 becomes the one scalar U+00E9 and so equals a composed "é".
            const auto composed = scalars(UnicodeText::nfc(character.text));
            keys.emplace_back(composed.begin(), composed.end());
        }
    }
    return keys;
}

std::size_t editDistance(const std::vector<std::u32string>& a, const std::vector<std::u32string>& b) {
    // Two rows of the Levenshtein table are enough, because a cell needs just the row above and
    // the cell to its left. previous starts as the cost of building b's prefixes from nothing.
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // After the swap previous holds the finished row, so the answer is read from it. With an
        // empty a the loop does not run and the answer is b's length.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The output fields every record carries, from the text it emits.
void describeOutput(RecogniserFinalReconcileDecisionRecord& record, const std::string& text) {
    // Takes the text that is really emitted, which after a replacement is neither candidate's text
    // as received.
    record.outputTextHash = RecogniserText::fnv1a64Hex(text);
    record.outputTextPreview = truncatedWithFullStops(text, outputPreviewLimit);
    record.outputCharacterCount = static_cast<std::int64_t>(UnicodeText::characterCount(text));
    record.outputWordCount = static_cast<std::int64_t>(RecogniserText::wordCount(text));
}

RecogniserFinalReconcileOutcome drop(RecogniserFinalReconcileDecisionRecord record, std::vector<std::string> reasons,
                                     std::optional<double> horizon) {
    record.decision = RecogniserFinalReconcileDecisionRecord::Decision::dropSuppressedFinal;
    record.reasons = std::move(reasons);
    record.shouldKeepFinalWordTimings = false;
    // Passes on the horizon that came in, so dropping one final does not end the suppression for
    // those after it.
    record.suppressedFinalsUntilAudioTime = horizon;
    describeOutput(record, "");
    return RecogniserFinalReconcileOutcome{"", std::nullopt, std::nullopt, false, {}, std::move(record)};
}

}  // namespace

std::size_t usefulScalarCount(std::string_view text) {
    // Counts scalars, not characters: "e" followed by a combining accent counts as 2.
    const auto all = scalars(text);
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), isAlphanumeric));
}

bool isPunctuationOnly(std::string_view text) {
    // Blank text is not punctuation, so an empty final passes this test and goes on to be judged.
    if (UnicodeText::trimmed(text).empty()) return false;
    return usefulScalarCount(text) == 0;
}

std::optional<double> punctuationRatio(std::string_view text) {
    std::size_t kept = 0;
    std::size_t punctuation = 0;
    for (const char32_t scalar : scalars(text)) {
        if (isWhiteSpace(scalar)) continue;
        ++kept;
        if (!isAlphanumeric(scalar)) ++punctuation;
    }
    // Blank text has no ratio, which also avoids a division by zero.
    if (kept == 0) return std::nullopt;
    return static_cast<double>(punctuation) / static_cast<double>(kept);
}

bool hasLongPunctuationRun(std::string_view text) {
    bool previousIsMark = false;
    for (const char32_t scalar : scalars(text)) {
        const bool isMark = !isWhiteSpace(scalar) && !isAlphanumeric(scalar);
        // Two marks side by side are enough, so "..." and "?!" both count. White space in between
        // resets the run, so "? !" does not.
        if (isMark && previousIsMark) return true;
        previousIsMark = isMark;
    }
    return false;
}

std::string normalized(std::string_view text) {
    // Lower-cases the text, drops its punctuation and puts one space between words. Punctuation
    // does not split a word: "Well-known, don't" becomes "wellknown dont".
    const std::string lower = UnicodeText::lowercased(text);
    std::string result;
    std::string word;
    const auto endWord = [&] {
        if (word.empty()) return;
        if (!result.empty()) result += ' ';
        result += word;
        word.clear();
    };
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(lower.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(lower.data());
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 scalar;
        U8_NEXT(bytes, offset, length, scalar);
        if (scalar < 0) continue;  // an ill-formed byte is neither a letter nor white space
        if (isWhiteSpace(static_cast<char32_t>(scalar))) {
            endWord();
        } else if (isAlphanumeric(static_cast<char32_t>(scalar))) {
            word.append(lower, static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
        }
    }
    // The last word has no white space after it to end it.
    endWord();
    return result;
}

bool hasRepeatedOpeningToken(std::string_view text) {
    // Compares normalised words, so "No, no. No thanks" opens with the same token three times.
    const std::string plain = normalized(text);
    const auto words = RecogniserText::words(plain);
    return words.size() >= 3 && words[0] == words[1] && words[1] == words[2];
}

// Compares the texts as written, so case and punctuation count: "Cat" and "cat" are 1 apart.
std::size_t levenshteinDistance(std::string_view a, std::string_view b) {
    // No text has more characters than bytes.
    const std::size_t unlimited = std::max(a.size(), b.size());
    return editDistance(characterKeys(a, unlimited), characterKeys(b, unlimited));
}

double normalizedSimilarity(std::string_view a, std::string_view b) {
    // Compares only the opening characters of both texts, up to the window, since the work grows
    // with the product of the two lengths.
    const auto first = characterKeys(normalized(a), similarityWindowCharacters);
    const auto second = characterKeys(normalized(b), similarityWindowCharacters);
    // Two texts with nothing left after normalising are alike, while one such text against real
    // words scores 0. Both returns also keep the division below from having a zero divisor.
    if (first.empty()) return second.empty() ? 1.0 : 0.0;
    if (second.empty()) return 0.0;
    const double longer = static_cast<double>(std::max(first.size(), second.size()));
    // One change in five characters, as in "hello" and "hallo", gives 1 - 1/5 = 0.8.
    const double similarity = 1.0 - static_cast<double>(editDistance(first, second)) / longer;
    return std::max(similarity, 0.0);
}

namespace {

// Where the trailing marks of a word begin: after its last letter, mark or number (the word's length when none).
std::size_t trailingMarksStart(std::string_view word) {
    std::size_t end = 0;
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(word.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(word.data());
    while (offset < length) {
        UChar32 scalar;
        U8_NEXT(bytes, offset, length, scalar);
        // The end moves along with each letter, mark or number and so rests after the last one.
        // For "don't." it is 5; for a word of punctuation alone it stays 0.
        if (scalar >= 0 && isAlphanumeric(static_cast<char32_t>(scalar))) end = static_cast<std::size_t>(offset);
    }
    return end;
}

// The three dots must come before the single one, because consumeOne takes the first match.
// Otherwise "cold..." would leave ".." behind and sentenceEnd would reject it.
constexpr std::string_view sentenceMarks[] = {"...", "\u2026", ".", "?", "!", "\u3002", "\uFF1F", "\uFF01"};
constexpr std::string_view closingMarks[] = {"\"", "'", ")", "]", "\u201D", "\u2019", "\u00BB", "\u300D", "\u300F"};
constexpr std::string_view clauseMarks[] = {",", ";", ":", "\uFF0C", "\u3001", "\uFF1B", "\uFF1A"};

// Strips one of `marks` from the front of `text`; false when it starts with none.
bool consumeOne(std::string_view& text, std::span<const std::string_view> marks) {
    for (const auto mark : marks) {
        if (text.starts_with(mark)) {
            text.remove_prefix(mark.size());
            return true;
        }
    }
    return false;
}

// The marks a word ends a sentence with, as written after its last letter or digit: one full stop, question or
// exclamation mark or an ellipsis, then any closing quotes or brackets ("cold.", "cold...", `cold."`). A run of
// mixed marks ("a?!") is no sentence's end but a garbled one.
std::optional<std::string_view> sentenceEnd(std::string_view word) {
    const std::size_t start = trailingMarksStart(word);
    // Marks standing alone end no word.
    if (start == 0) return std::nullopt;
    std::string_view rest = word.substr(start);
    if (!consumeOne(rest, sentenceMarks)) return std::nullopt;
    while (consumeOne(rest, closingMarks)) {
    }
    // Something other than closing marks is left, as the "!" in "a?!", so the ending is not
    // carried over.
    if (!rest.empty()) return std::nullopt;
    return word.substr(start);
}

// Looser than sentenceEnd: one sentence mark anywhere after the last letter is enough, so even
// "a?!" keeps its own marks and gets no second ending.
bool endsWithSentenceMark(std::string_view word) {
    for (std::string_view rest = word.substr(trailingMarksStart(word)); !rest.empty();) {
        if (consumeOne(rest, sentenceMarks)) return true;
        std::int32_t offset = 0;
        UChar32 scalar;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(rest.data()), offset, static_cast<std::int32_t>(rest.size()),
                scalar);
        rest.remove_prefix(static_cast<std::size_t>(offset));
    }
    return false;
}

// Ends a partial's word with the final's sentence ending, as one would write it: a comma or other clause mark the
// partial had there gives way to it, and a closing mark both have is written once ("word," + "." is "word.",
// `word"` + `."` is `word."`). A word that ends a sentence already keeps its own mark.
void joinEnding(std::string& word, std::string_view ending) {
    if (endsWithSentenceMark(word)) return;
    const std::size_t start = trailingMarksStart(word);
    std::string kept;
    // Collects what follows the last letter apart from clause marks. It has to be a copy, since
    // the resize below cuts those bytes off the word.
    for (std::string_view rest = std::string_view(word).substr(start); !rest.empty();) {
        if (consumeOne(rest, clauseMarks)) continue;
        std::int32_t offset = 0;
        UChar32 scalar;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(rest.data()), offset, static_cast<std::int32_t>(rest.size()),
                scalar);
        kept.append(rest.substr(0, static_cast<std::size_t>(offset)));
        rest.remove_prefix(static_cast<std::size_t>(offset));
    }
    word.resize(start);
    // For "word)" and "." the bracket is not in the ending, so it is put back first and gives
    // "word).". For `word,"` and `."` the quote is already there, which gives `word."`.
    if (!ending.ends_with(kept)) word += kept;
    word += ending;
}

bool startsWithCapital(std::string_view word) {
    for (const char32_t scalar : scalars(word)) {
        // The first letter or number decides, so an opening quote is passed over and a word
        // starting with a digit has no capital.
        if (isAlphanumeric(scalar)) return u_isupper(static_cast<UChar32>(scalar)) != 0;
    }
    return false;
}

void capitaliseFirstLetter(std::string& word) {
    for (char& c : word) {
        if (static_cast<unsigned char>(c) >= 0x80) return;  // decoders write their own scripts' capitals
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Stops at the first letter or digit: "(hello" becomes "(Hello" and "3d" stays as it is.
        if (std::isalnum(static_cast<unsigned char>(c))) return;
    }
}

}  // namespace

// Keeps the partial's words and their order, and takes just capitals and sentence endings from the
// final. With the partial "we saw paris then left" and the final "We saw Paris. Then left." the
// result is "We saw Paris. Then left."
WrittenAsFinal writtenAsFinal(std::string_view partial, std::string_view final) {
    const auto partialWords = RecogniserText::words(partial);
    const auto finalWords = RecogniserText::words(final);
    std::vector<std::string> partialKeys, finalKeys;
    // A word of punctuation alone gets an empty key but keeps its place, so key and word indexes
    // stay the same. Empty keys are barred from matching below.
    for (const auto word : partialWords) partialKeys.push_back(normalized(word));
    for (const auto word : finalWords) finalKeys.push_back(normalized(word));

    // Longest common subsequence of the normalised words.
    const std::size_t rows = partialKeys.size(), columns = finalKeys.size();
    // A cell holds the most words that partial words from i on and final words from j on have in
    // common, in order. The extra row and column stay 0 as the end of either text, and filling
    // runs backwards because a cell needs its later neighbours.
    std::vector<std::size_t> common((rows + 1) * (columns + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return common[i * (columns + 1) + j]; };
    for (std::size_t i = rows; i-- > 0;) {
        for (std::size_t j = columns; j-- > 0;) {
            at(i, j) = !partialKeys[i].empty() && partialKeys[i] == finalKeys[j] ? at(i + 1, j + 1) + 1
                                                                                 : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    WrittenAsFinal written;
    written.agreeingFinalWords.assign(rows, std::nullopt);
    // Walks the table from the front and pairs the words of one longest common run. On a tie the
    // partial's word is passed over first, so "a b" against "b a" pairs the "b".
    for (std::size_t i = 0, j = 0; i < rows && j < columns;) {
        if (!partialKeys[i].empty() && partialKeys[i] == finalKeys[j] && at(i, j) == at(i + 1, j + 1) + 1) {
            written.agreeingFinalWords[i] = j++;
            ++i;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }

    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows; ++i) {
        std::string word(partialWords[i]);
        if (const auto j = written.agreeingFinalWords[i]) {
            // The final's first word has its capital for opening the final, which the partial may not open with.
            if (startsWithCapital(finalWords[*j]) && (*j > 0 || i == 0)) capitaliseFirstLetter(word);
            const auto ending = sentenceEnd(finalWords[*j]);
            // The final's last word is left out here because its ending belongs at the end of the
            // whole text, which is done after the loop.
            if (ending && *j + 1 < columns) joinEnding(word, *ending);
        }
        out.push_back(std::move(word));
    }
    // The closing mark goes to the partial's last word even when the final lacks that word: "we
    // left then" against "We left." becomes "We left then."
    if (const auto ending = finalWords.empty() ? std::nullopt : sentenceEnd(finalWords.back());
        ending && !out.empty()) {
        joinEnding(out.back(), *ending);
    }
    for (const auto& word : out) written.text += (written.text.empty() ? "" : " ") + word;
    return written;
}

std::string truncatedWithFullStops(std::string_view text, std::size_t limit) {
    const auto cut = RecogniserText::cutAfterCharacters(text, limit);
    // Text within the limit comes back unchanged. Otherwise the note comes on top of the kept
    // part: "abc" kept with a cut count of 3 gives "abc...<truncated 3 chars>".
    if (cut.cutCount == 0) return std::string(text);
    return std::string(cut.kept) + "...<truncated " + std::to_string(cut.cutCount) + " chars>";
}

namespace {

// What may be wrong with a final, judged against the last partial.
struct FinalFlaws {
    std::int64_t finalWords = 0;
    std::int64_t partialWords = 0;
    double similarity = 0;
    bool noAlphanumerics = false;
    bool garbled = false;
    bool collapsed = false;
    bool junkStart = false;
    bool longRun = false;
    bool repeatedOpening = false;
    bool lowSimilar = false;
    bool extremelyLow = false;
    bool veryLow = false;
    // Used by prefersPartial but not listed among the reasons.
    bool low = false;
    // A condition on the partial rather than a flaw of the final; without it prefersPartial keeps
    // the final whatever else is wrong.
    bool usablePartial = false;
};

FinalFlaws judgeFinal(const RecogniserFinalReconcileCandidate& final,
                      const RecogniserFinalReconcileCandidate& lastPartial) {
    FinalFlaws flaws;
    flaws.finalWords = final.wordCount;
    flaws.partialWords = lastPartial.wordCount;
    const std::size_t finalUseful = usefulScalarCount(final.text);
    const std::size_t partialUseful = usefulScalarCount(lastPartial.text);
    flaws.similarity = normalizedSimilarity(final.text, lastPartial.text);

    flaws.noAlphanumerics = !final.text.empty() && finalUseful == 0;
    const auto share = punctuationRatio(final.text);
    // "a?!" passes: 1 word, 1 useful scalar and a share of about 0.67. A final without a ratio is
    // not garbled.
    flaws.garbled = flaws.finalWords < 3 && finalUseful < 5 && share && *share >= garbleShare;
    // 0.35 of the partial's words, truncated, computed in whole numbers so 20 words give exactly 7.
    const std::int64_t collapseBound = std::max<std::int64_t>(flaws.partialWords * 35 / 100, 2);
    flaws.collapsed =
        flaws.partialWords > 3 && flaws.finalWords <= collapseBound && flaws.similarity < collapseSimilarity;
    flaws.junkStart = startsWithJunk(final.text);
    flaws.longRun = hasLongPunctuationRun(final.text);
    flaws.repeatedOpening = hasRepeatedOpeningToken(final.text);
    flaws.lowSimilar = flaws.similarity < lowSimilarity;
    // The lowest run confidence goes before the average. With neither present the three confidence
    // flaws stay false.
    const auto confidence = final.minConfidence ? final.minConfidence : final.avgConfidence;
    flaws.extremelyLow = confidence && *confidence <= extremelyLowConfidence;
    flaws.veryLow = confidence && *confidence <= veryLowConfidence;
    flaws.low = confidence && *confidence <= lowConfidence;
    flaws.usablePartial = partialUseful >= usablePartialScalars && flaws.partialWords >= usablePartialWords;
    return flaws;
}

// The reasons are a record of what was noticed, not the verdict: a final can be used with flaws
// listed. alternativesMode is noted as well, although it is no flaw.
std::vector<std::string> flawReasons(const FinalFlaws& flaws, bool alternativesMode) {
    std::vector<std::string> reasons;
    const auto note = [&](bool condition, const char* reason) {
        if (condition) reasons.emplace_back(reason);
    };
    note(flaws.noAlphanumerics, "finalPunctuationOnly");
    note(flaws.garbled, "finalLooksGarbled");
    note(flaws.collapsed, "finalCollapsedAgainstLastPartial");
    note(flaws.junkStart, "finalStartsWithJunkPunctuation");
    note(flaws.longRun, "finalLongPunctuationRun");
    note(flaws.repeatedOpening, "finalRepeatedOpeningToken");
    note(flaws.lowSimilar, "finalLowSimilarityToLastPartial");
    note(flaws.extremelyLow, "finalExtremelyLowConfidence");
    note(flaws.veryLow, "finalVeryLowConfidence");
    note(alternativesMode, "alternativeTranscriptionsMode");
    return reasons;
}

bool prefersPartial(const FinalFlaws& f, bool alternativesMode) {
    // A garbled final loses by itself, while the other flaws mostly need a second sign. A final of
    // 2 words against 10 has a bound of 350 / 100 = 3; with similarity 0.2 and confidence 0.4 it
    // is collapsed and low, so the partial wins. At 0.6 collapse counts only in alternatives mode,
    // as 2 is below 4.
    return f.usablePartial &&
           (f.noAlphanumerics || f.garbled || (f.extremelyLow && (f.junkStart || f.longRun || f.repeatedOpening)) ||
            (f.collapsed && f.low) || (f.collapsed && alternativesMode && f.finalWords < 4) ||
            (f.veryLow && f.finalWords <= 2 && f.partialWords >= 3) || (f.extremelyLow && f.lowSimilar));
}

// The last partial's words stand for the final, written as the final wrote the words they share.
RecogniserFinalReconcileOutcome outcomeFromLastPartial(RecogniserFinalReconcileDecisionRecord record,
                                                       std::vector<std::string> reasons,
                                                       const RecogniserFinalReconcileCandidate& final,
                                                       const RecogniserFinalReconcileCandidate& lastPartial) {
    if (reasons.empty()) reasons.emplace_back("lastPartialPreferred");
    std::optional<double> horizon;
    // The partial reaches clearly further than the final, so its text already covers audio that
    // later finals may bring again. The partial's end becomes the horizon up to which reconcile
    // drops them.
    if (final.audioEndSeconds && lastPartial.audioEndSeconds &&
        *final.audioEndSeconds + fragmentGapSeconds < *lastPartial.audioEndSeconds) {
        reasons.emplace_back("suppressFollowingFinalFragments");
        horizon = lastPartial.audioEndSeconds;
    }
    record.decision = RecogniserFinalReconcileDecisionRecord::Decision::useLastPartial;
    record.reasons = std::move(reasons);
    record.shouldKeepFinalWordTimings = false;
    record.suppressedFinalsUntilAudioTime = horizon;
    auto written = writtenAsFinal(lastPartial.text, final.text);
    // Has to come before the return, which moves the text out of written.
    describeOutput(record, written.text);
    // The partial's times go with its words; the final's fill in where the partial has none.
    const auto start = lastPartial.audioStartSeconds ? lastPartial.audioStartSeconds : final.audioStartSeconds;
    const auto end = lastPartial.audioEndSeconds ? lastPartial.audioEndSeconds : final.audioEndSeconds;
    return RecogniserFinalReconcileOutcome{
        std::move(written.text), start, end, false, std::move(written.agreeingFinalWords), std::move(record)};
}

}  // namespace

RecogniserFinalReconcileOutcome reconcile(const RecogniserFinalReconcileCandidate& final,
                                          const std::optional<RecogniserFinalReconcileCandidate>& lastPartial,
                                          std::optional<double> suppressedFinalsUntilAudioTime) {
    const bool alternativesMode = contains(final.requestedSpeechOptions, alternativesOption);

    RecogniserFinalReconcileDecisionRecord record;
    record.sequence = final.sequence;
    record.receivedAt = final.receivedAt;
    record.final = final;
    record.lastPartial = lastPartial;
    record.alternativeTranscriptionsRequested = alternativesMode;

    // Comes before the horizon test, so a final of bare punctuation is dropped with or without a
    // last partial to compare it with.
    if (isPunctuationOnly(final.text)) {
        return drop(std::move(record), {"finalPunctuationOnly", "dropPunctuationOnlyFinal"},
                    suppressedFinalsUntilAudioTime);
    }
    // A final without an end time cannot be placed against the horizon and goes on to be judged.
    if (suppressedFinalsUntilAudioTime && final.audioEndSeconds &&
        *final.audioEndSeconds <= *suppressedFinalsUntilAudioTime + replacementWindowToleranceSeconds) {
        return drop(std::move(record), {"insideLastPartialReplacementWindow"}, suppressedFinalsUntilAudioTime);
    }

    // Moves the record into the outcome, so it must be the last step and the comparison fields
    // have to be set before it is called. The record's horizon stays empty even when one came in.
    const auto useFinal = [&](std::vector<std::string> reasons) {
        record.decision = RecogniserFinalReconcileDecisionRecord::Decision::useFinal;
        record.reasons = std::move(reasons);
        record.shouldKeepFinalWordTimings = true;
        describeOutput(record, final.text);
        return RecogniserFinalReconcileOutcome{final.text, final.audioStartSeconds, final.audioEndSeconds, true,
                                               {},         std::move(record)};
    };
    if (!lastPartial) return useFinal({"noLastPartial"});

    const FinalFlaws flaws = judgeFinal(final, *lastPartial);
    record.finalLastPartialSimilarity = flaws.similarity;
    // Without words in the partial the ratio is left absent instead of dividing by zero.
    if (flaws.partialWords >= 1) {
        record.finalToLastPartialWordRatio =
            static_cast<double>(flaws.finalWords) / static_cast<double>(flaws.partialWords);
    }
    auto reasons = flawReasons(flaws, alternativesMode);
    if (prefersPartial(flaws, alternativesMode)) {
        return outcomeFromLastPartial(std::move(record), std::move(reasons), final, *lastPartial);
    }
    // Stands for a final with nothing noted against it. In alternatives mode the list already has
    // an entry, so this reason does not appear there.
    if (reasons.empty()) reasons.emplace_back("finalAccepted");
    return useFinal(std::move(reasons));
}

}  // namespace lumenvale::RecogniserFinalReconciler
