/*
 * Turns a transcript into ranked tokens and lemmas. build() cuts the text into trimmed, non-empty
 * lines, recognises one language for the whole, then runs each line through prepare(), the tagger
 * and normalizeToken(). Accepted words land in hash-map tallies, which rankOrder() puts into a
 * fixed order. A line's position in the list serves as its sentence index, so that list must stay
 * unfiltered after it is made.
 */
#include "App/History/WordStats/HistoryWordStats.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Core/Text/UnicodeText.hpp"
#include "Platform/Language/Cld2LanguageRecognizer.hpp"
#include "Platform/Language/IcuWordTagger.hpp"

namespace lumenvale {

namespace {

// Covers LF, VT, FF, CR, NEL and the Unicode line and paragraph separators. CR LF counts as two
// newlines; the empty piece between them is dropped by linesOf().
bool isNewline(UChar32 c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// White space and newlines: general category Z, TAB and the newline characters.
bool isSpaceOrNewline(UChar32 c) {
    return c == 0x09 || isNewline(c) || (U_GET_GC_MASK(c) & U_GC_Z_MASK) != 0;
}

// Decodes the code point at `index` and moves `index` past it; `index` must be below the text's
// size. An ill-formed sequence still advances it, so the loops built on this come to an end.
UChar32 codePointAt(std::string_view text, std::size_t& index) {
    UChar32 c = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t i = static_cast<int32_t>(index);
    U8_NEXT(bytes, i, static_cast<int32_t>(text.size()), c);
    index = static_cast<std::size_t>(i);
    return c;  // a negative value for an ill-formed sequence
}

// Drops matching code points from both ends and leaves the middle alone. The result is a view into
// `text`, whose storage must outlive it.
template <class Predicate>
std::string_view trimmed(std::string_view text, Predicate drop) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!drop(codePointAt(text, next))) break;
        start = next;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Step back to the start of the last code point.
        std::size_t lead = end - 1;
        while (lead > start && (static_cast<uint8_t>(text[lead]) & 0xC0) == 0x80) --lead;
        std::size_t next = lead;
        if (!drop(codePointAt(text, next))) break;
        end = lead;
    }
    return text.substr(start, end - start);
}

// Ill-formed UTF-8 does not fail here: it comes out as U+FFFD, which is not a letter and so never
// ends up in a token.
icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Lines: split at every newline character, trimmed, the empty ones dropped.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t index = 0;
    const auto take = [&](std::size_t end) {
        const auto line = trimmed(text.substr(start, end - start), isSpaceOrNewline);
        if (!line.empty()) lines.push_back(line);
    };
    while (index < text.size()) {
        const std::size_t at = index;
        if (isNewline(codePointAt(text, index))) {
            // `at` is the newline's own offset while `index` is already past it, so the newline
            // belongs to neither neighbouring line.
            take(at);
            start = index;
        }
    }
    // The last line has no newline to close it. After a trailing newline this piece is empty and
    // take() ignores it.
    take(text.size());
    return lines;
}

// One regular-expression substitution; `$1` in the replacement stands for the pattern's first
// group.
struct Rewrite {
    const char16_t* pattern;
    const char16_t* replacement;
    // Text every match contains: where it is missing the pattern is not run.
    const char16_t* required = u"";
};

// Before the lower-casing.
constexpr char16_t kQuoteCharacters[] = {u'\u2018', u'\u2019', u'`', u'\u00B4', u'\u201C', u'\u201D'};
// Folding to straight quotes lets the contraction patterns, written with a plain apostrophe, match
// typographic text. A character added to these classes must also go into kQuoteCharacters, because
// prepare() runs the rewrites only after finding one of those.
constexpr std::array<Rewrite, 2> kQuoteRewrites{{
    {u"[\u2018\u2019`\u00B4]", u"'"},
    {u"[\u201C\u201D]", u"\""},
}};

// After it, so they see lower case only. "it's" becomes "it is" before any other "'s" is dropped.
constexpr std::array<Rewrite, 11> kContractionRewrites{{
    {u"\\bwon't\\b", u"will not", u"won't"},
    {u"\\bcan't\\b", u"can not", u"can't"},
    {u"\\bshan't\\b", u"shall not", u"shan't"},
    {u"\\b([a-z]+)n't\\b", u"$1 not", u"n't"},
    {u"\\b(i)'m\\b", u"$1 am", u"i'm"},
    {u"\\b([a-z]+)'re\\b", u"$1 are", u"'re"},
    {u"\\b([a-z]+)'ve\\b", u"$1 have", u"'ve"},
    {u"\\b([a-z]+)'ll\\b", u"$1 will", u"'ll"},
    {u"\\b([a-z]+)'d\\b", u"$1 would", u"'d"},
    {u"\\b(it|he|she|that|there|what|who|where|how|here)'s\\b", u"$1 is", u"'s"},
    {u"\\b([a-z]+)'s\\b", u"$1", u"'s"},
}};

struct CompiledRewrite {
    std::unique_ptr<icu::RegexPattern> pattern;
    icu::UnicodeString replacement;
    icu::UnicodeString required;
};

template <std::size_t N>
std::vector<CompiledRewrite> compile(const std::array<Rewrite, N>& rewrites) {
    std::vector<CompiledRewrite> compiled;
    for (const auto& rewrite : rewrites) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        std::unique_ptr<icu::RegexPattern> pattern(
            icu::RegexPattern::compile(icu::UnicodeString(rewrite.pattern), 0, where, status));
        // The patterns are fixed; one that does not compile is a programming error.
        if (U_FAILURE(status)) std::abort();
        compiled.push_back(
            {std::move(pattern), icu::UnicodeString(rewrite.replacement), icu::UnicodeString(rewrite.required)});
    }
    return compiled;
}

// Compiled once; a RegexPattern is immutable and its matchers are made per call, so threads share it.
const std::vector<CompiledRewrite>& quoteRewrites() {
    static const auto compiled = compile(kQuoteRewrites);
    return compiled;
}
const std::vector<CompiledRewrite>& contractionRewrites() {
    static const auto compiled = compile(kContractionRewrites);
    return compiled;
}

// Runs the rewrites in array order, each on the result of the one before. Order matters: the
// general "n't" rule would turn "won't" into "wo not" and "can't" into "ca not" if it came before
// their own entries. A rewrite that fails at run time is skipped and the text stays as it was.
void apply(const std::vector<CompiledRewrite>& rewrites, icu::UnicodeString& text) {
    for (const auto& rewrite : rewrites) {
        if (!rewrite.required.isEmpty() && text.indexOf(rewrite.required) < 0) continue;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(rewrite.pattern->matcher(text, status));
        if (U_FAILURE(status)) continue;
        // The matcher refers to `text` instead of copying it, so the result goes to a separate
        // string and `text` is replaced only once matching is over.
        icu::UnicodeString replaced = matcher->replaceAll(rewrite.replacement, status);
        if (U_SUCCESS(status)) text = std::move(replaced);
    }
}

// Unicode scalar order of the canonically composed texts; the raw bytes decide between texts that compose alike.
struct RankKey {
    int count;
    std::string composed;
    const std::string* key;
};

// Sorts by falling count, then by text. Different keys never compare equal, so the unspecified
// iteration order of the hash maps cannot show in the ranks. The result borrows the key pointers,
// so the map that owns them must outlive it.
std::vector<RankKey> rankOrder(std::vector<std::pair<const std::string*, int>> pairs) {
    std::vector<RankKey> keys;
    keys.reserve(pairs.size());
    for (const auto& [key, count] : pairs) keys.push_back({count, UnicodeText::nfc(*key), key});
    // UTF-8 byte order is code point order.
    std::sort(keys.begin(), keys.end(), [](const RankKey& a, const RankKey& b) {
        if (a.count != b.count) return a.count > b.count;
        if (a.composed != b.composed) return a.composed < b.composed;
        return *a.key < *b.key;
    });
    return keys;
}

}  // namespace

std::string HistoryWordStats::Occurrence::id() const {
    return std::to_string(sentenceIndex) + ":" + std::to_string(tokenIndexInSentence);
}

const HistoryWordStats::Environment& HistoryWordStats::Environment::standard() {
    static const Environment environment{Cld2LanguageRecognizer::shared(), IcuWordTagger::factory()};
    return environment;
}

const HistoryWordStats& HistoryWordStats::empty() {
    static const HistoryWordStats value;
    return value;
}

// Looks only at the last stored sentence, so occurrences must arrive in sentence order for the
// indices to stay distinct. Sentences 0, 0, 3 give a count of 3 and the indices 0, 3.
void HistoryWordStats::Tally::add(const Occurrence& occurrence) {
    ++count;
    if (sentenceIndices.empty() || sentenceIndices.back() != occurrence.sentenceIndex) {
        sentenceIndices.push_back(occurrence.sentenceIndex);
    }
    occurrences.push_back(occurrence);
}

// The three steps depend on their order: "Don’t" becomes "Don't", then "don't", then "do not".
std::string HistoryWordStats::prepare(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    // Most lines hold no quote and no apostrophe; the rewrites cannot match those, so they are not run.
    const bool quoted = std::any_of(std::begin(kQuoteCharacters), std::end(kQuoteCharacters),
                                    [&](char16_t quote) { return unicode.indexOf(quote) >= 0; });
    if (quoted) apply(quoteRewrites(), unicode);
    // The root locale keeps the result the same on every machine; under Turkish rules "I" would
    // become a dotless "ı" and miss the contraction patterns.
    unicode.toLower(icu::Locale::getRoot());
    if (unicode.indexOf(u'\'') >= 0) apply(contractionRewrites(), unicode);
    return toUtf8(unicode);
}

// Expects text already lower-cased by prepare(), as it does no case folding itself. "2nd" becomes
// " nd" and then "nd"; "'hello'" loses its outer quotes, while the hyphens of "well-known" stay. A
// character replaced inside the text leaves its space there, so "a.b" gives "a b".
std::optional<std::string> HistoryWordStats::normalizeToken(std::string_view text) {
    // Letters, marks, "-" and "'" stay; anything else becomes a space.
    std::string kept;
    kept.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        const std::size_t at = index;
        const UChar32 c = codePointAt(text, index);
        const bool keep = c == '-' || c == '\'' || (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0);
        if (keep) {
            kept.append(text.substr(at, index - at));
        } else {
            kept.push_back(' ');
        }
    }
    // Trims hyphens and apostrophes along with white space, so those characters survive only
    // between other kept ones. The view points into `kept`, hence the copy on return.
    const std::string_view token =
        trimmed(kept, [](UChar32 c) { return c == '-' || c == '\'' || isSpaceOrNewline(c); });
    if (!UnicodeText::hasLetter(token)) return std::nullopt;
    // One-character tokens are refused except the English words "i" and "a"; a lone "x" is not
    // counted.
    if (token != "i" && token != "a" && UnicodeText::characterCount(token) == 1) return std::nullopt;
    return std::string(token);
}

// Ranks run from 1 without gaps or ties: two tokens with equal counts still get successive ranks.
// `total` is the divisor of the shares and must be above 0; a count of 3 with a total of 12 gives
// 0.25.
std::vector<HistoryWordStats::TokenEntry> HistoryWordStats::rankedEntries(
    const std::unordered_map<std::string, Tally>& tallies, int total) {
    std::vector<std::pair<const std::string*, int>> pairs;
    pairs.reserve(tallies.size());
    for (const auto& [key, tally] : tallies) pairs.emplace_back(&key, tally.count);
    std::vector<TokenEntry> entries;
    entries.reserve(pairs.size());
    int rank = 0;
    for (const auto& ranked : rankOrder(std::move(pairs))) {
        const Tally& tally = tallies.at(*ranked.key);
        entries.push_back({++rank, *ranked.key, tally.count, static_cast<double>(tally.count) / total,
                           tally.sentenceIndices, tally.occurrences});
    }
    return entries;
}

HistoryWordStats HistoryWordStats::build(std::string_view sourceText, std::optional<int> sentenceCount,
                                         std::optional<double> durationSeconds, const Environment& environment) {
    const std::vector<std::string_view> lines = linesOf(sourceText);

    // The joined text serves language recognition and the early exit below; tallying goes back to
    // the separate lines.
    std::string joined;
    joined.reserve(sourceText.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined.push_back('\n');
        joined.append(lines[i]);
    }
    const std::string preparedText = prepare(joined);
    if (!UnicodeText::hasLetter(preparedText)) return empty();

    // Recognised once over the whole text, as a short line alone gives little to go on. "en"
    // stands in when the recogniser gives no answer.
    const std::string language = environment.recognizer.dominantLanguage(preparedText).value_or("en");

    // `tally` counts a lemma over all its surface forms, `forms` splits the same occurrences by
    // token.
    struct LemmaTally {
        Tally tally;
        std::unordered_map<std::string, Tally> forms;
    };
    std::unordered_map<std::string, Tally> tokens;
    std::unordered_map<std::string, LemmaTally> lemmas;

    const std::unique_ptr<WordTagger> tagger = environment.makeTagger();
    for (std::size_t sentence = 0; sentence < lines.size(); ++sentence) {
        const std::string line = prepare(lines[sentence]);
        // A line without letters is skipped but keeps its number: for the lines "Hi", "123" and
        // "Bye" the words fall in sentences 0 and 2.
        if (!UnicodeText::hasLetter(line)) continue;
        int counter = 0;
        for (const TaggedWord& word : tagger->words(line, language)) {
            auto token = normalizeToken(word.text);
            if (!token) continue;
            // A word with no lemma, or with one that normalizeToken() refuses, counts as its own
            // lemma, so no accepted token is missing from the vocabulary.
            std::optional<std::string> lemma = word.lemma ? normalizeToken(*word.lemma) : std::nullopt;
            if (!lemma) lemma = *token;
            // The counter moves on only for accepted tokens, so rejected words leave no gaps in
            // the numbering.
            const Occurrence occurrence{static_cast<int>(sentence), counter++, *token};
            // The same occurrence goes into all three tallies. That keeps a lemma's count equal to
            // the sum of its forms, and makes the token total valid as the divisor for lemmas too.
            tokens[*token].add(occurrence);
            LemmaTally& lemmaTally = lemmas[*lemma];
            lemmaTally.tally.add(occurrence);
            lemmaTally.forms[*token].add(occurrence);
        }
    }

    int total = 0;
    for (const auto& [token, tally] : tokens) total += tally.count;
    // Letters do not guarantee a token: a text of just "x" passes the check above and is refused
    // by normalizeToken(). Leaving here also keeps the share divisions away from zero.
    if (total < 1) return empty();

    HistoryWordStats stats;
    stats.tokenEntries = rankedEntries(tokens, total);

    std::vector<std::pair<const std::string*, int>> lemmaCounts;
    lemmaCounts.reserve(lemmas.size());
    for (const auto& [lemma, tally] : lemmas) lemmaCounts.emplace_back(&lemma, tally.tally.count);
    int rank = 0;
    for (const auto& ranked : rankOrder(std::move(lemmaCounts))) {
        // Mutable access, because the vectors are moved out into the entry. The count stays
        // readable after the moves, and the forms are copied by rankedEntries().
        LemmaTally& tally = lemmas.at(*ranked.key);
        // Lemma shares divide by all tokens, form shares by the lemma's count. A lemma seen 4
        // times among 20 tokens has the share 0.2, and a form seen once among those 4 has 0.25.
        stats.vocabularyEntries.push_back({++rank, *ranked.key, tally.tally.count,
                                           static_cast<double>(tally.tally.count) / total,
                                           std::move(tally.tally.sentenceIndices), std::move(tally.tally.occurrences),
                                           rankedEntries(tally.forms, std::max(tally.tally.count, 1))});
    }

    const int lineCount = static_cast<int>(lines.size());
    // The larger number wins: a caller's 5 against 8 lines gives 8, a caller's 10 gives 10. The
    // count is thus never below the number of lines, and each sentence index stays under it.
    stats.sentenceCount = sentenceCount ? std::max(*sentenceCount, lineCount) : lineCount;
    stats.averageTokensPerSentence =
        stats.sentenceCount > 0 ? static_cast<double>(total) / stats.sentenceCount : 0.0;
    // A missing, zero or negative duration leaves the field empty, so readers need not guard
    // against dividing by zero.
    if (durationSeconds && *durationSeconds > 0) stats.durationSeconds = durationSeconds;
    stats.languageCode = language;
    stats.tokenCount = total;
    stats.uniqueTokenCount = static_cast<int>(stats.tokenEntries.size());
    stats.vocabularyCount = static_cast<int>(stats.vocabularyEntries.size());
    return stats;
}

}  // namespace lumenvale
