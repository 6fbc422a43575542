/*
 * Splits a line into words with ICU and, for English, adds lemmas. words() first collects the
 * segments with their kinds, then drops spaces and punctuation and joins hyphenated letter runs.
 * The break iterator is reused and repositioned by each call, so one tagger must not serve two
 * threads at once.
 */
#include "Platform/Language/IcuWordTagger.hpp"

#include <unicode/locid.h>
#include <unicode/ubrk.h>
#include <unicode/unistr.h>

namespace lumenvale {

namespace {

enum class SegmentKind { other, number, letter, kana, ideograph };

// Each ICU status range includes its lower bound and excludes its limit; spaces and punctuation
// fall outside the four and become `other`.
SegmentKind kindOf(int32_t status) {
    if (status >= UBRK_WORD_NUMBER && status < UBRK_WORD_NUMBER_LIMIT) return SegmentKind::number;
    if (status >= UBRK_WORD_LETTER && status < UBRK_WORD_LETTER_LIMIT) return SegmentKind::letter;
    if (status >= UBRK_WORD_KANA && status < UBRK_WORD_KANA_LIMIT) return SegmentKind::kana;
    if (status >= UBRK_WORD_IDEO && status < UBRK_WORD_IDEO_LIMIT) return SegmentKind::ideograph;
    return SegmentKind::other;
}

struct Segment {
    int32_t start = 0;
    int32_t end = 0;
    SegmentKind kind = SegmentKind::other;
};

// Null when ICU cannot create the iterator; words() then returns no words.
std::unique_ptr<icu::BreakIterator> makeWordBreaks() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return nullptr;
    return breaks;
}

}  // namespace

// The reference is bound through held_, so held_ must stay declared before lemmatizer_. The other
// constructor leaves held_ null.
IcuWordTagger::IcuWordTagger() : held_(WordNetLemmatizer::shared()), lemmatizer_(*held_), breaks_(makeWordBreaks()) {}

IcuWordTagger::IcuWordTagger(const WordNetLemmatizer& lemmatizer)
    : lemmatizer_(lemmatizer), breaks_(makeWordBreaks()) {}

IcuWordTagger::~IcuWordTagger() = default;

WordTaggerFactory IcuWordTagger::factory() {
    return [] { return std::make_unique<IcuWordTagger>(); };
}

std::vector<TaggedWord> IcuWordTagger::words(std::string_view line, std::string_view language) {
    std::vector<TaggedWord> result;
    if (!breaks_ || line.empty()) return result;
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(line.data(), static_cast<int32_t>(line.size())));
    breaks_->setText(text);

    // Collected up front because joining at hyphens looks two segments ahead.
    std::vector<Segment> segments;
    int32_t start = breaks_->first();
    for (int32_t end = breaks_->next(); end != icu::BreakIterator::DONE; start = end, end = breaks_->next()) {
        segments.push_back({start, end, kindOf(breaks_->getRuleStatus())});
    }

    // An exact match: a code such as "en-US" gets no lemmas.
    const bool english = language == "en";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].kind == SegmentKind::other) continue;
        const int32_t wordStart = segments[i].start;
        if (segments[i].kind == SegmentKind::letter) {
            // letter "-" letter, repeated: one word.
            while (i + 2 < segments.size() && segments[i + 1].end - segments[i + 1].start == 1 &&
                   text.charAt(segments[i + 1].start) == u'-' && segments[i + 2].kind == SegmentKind::letter) {
                // Moves to the last joined segment, so the outer loop continues behind it.
                // "mother-in-law" has five segments: i goes 0, 2, 4 and one word comes out.
                // "well--known" stays two words, as a hyphen follows the first hyphen.
                i += 2;
            }
        }
        TaggedWord word;
        text.tempSubStringBetween(wordStart, segments[i].end).toUTF8String(word.text);
        if (english) word.lemma = lemmatizer_.lemma(word.text);
        result.push_back(std::move(word));
    }
    return result;
}

}  // namespace lumenvale
