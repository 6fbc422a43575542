/*
 * Works out where a word's recording can be fetched, without fetching anything itself. One path
 * builds the clip's address straight from the word; the other gives a dictionary page, whose HTML
 * the caller then passes to the search for the first clip link. Apart from the Youdao clips, words
 * are limited to plain letters, because they become folder and file names. A link found in a page
 * is resolved first and checked afterwards, so the check sees the address that would really be
 * requested.
 */
#include "App/Words/VocabularyPronunciationAudioSource.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

#include "App/Words/DictionaryHosts.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Platform/Network/WebAddress.hpp"

namespace lumenvale {
namespace {

// The word lower-cased when every scalar of that is one of a–z (an empty word qualifies); none otherwise.
std::optional<std::string> letterWord(std::string_view word) {
    // Lower-casing comes first, so "Apple" passes as "apple". "ice cream" and "don't" fail, and so
    // does "café", since the UTF-8 bytes of é lie outside a–z.
    std::string lower = UnicodeText::lowercased(word);
    for (const char c : lower) {
        if (c < 'a' || c > 'z') return std::nullopt;
    }
    return lower;
}

// "/a/app/apple" for "apple": the first 1, 3 and 5 letters, each the whole word when it is shorter.
std::string prefixFolders(const std::string& word) {
    return "/" + word.substr(0, 1) + "/" + word.substr(0, 3) + "/" + word.substr(0, 5);
}

// Turns an address that could not be built into an empty list, so callers need no separate failure
// case.
std::vector<std::string> listOf(std::optional<std::string> address) {
    if (!address) return {};
    return {std::move(*address)};
}

// Group 1 is the text between the quotes, so src="/media/english/us_pron/a/app/apple/apple.mp3"
// gives the path alone. A pattern that fails to compile, a failed search and a page with no match
// all give none.
std::optional<std::string> firstMatch(std::string_view html, std::string_view directory) {
    UErrorCode status = U_ZERO_ERROR;
    // The directory enters the pattern unescaped, so it must hold no regex metacharacters;
    // "us_pron" and "uk_pron" hold none.
    const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(
        "src=\"([^\"]*/media/english/" + std::string(directory) + "/[^\"]+\\.mp3)\"");
    const std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, 0, status));
    if (U_FAILURE(status) || !compiled) return std::nullopt;
    // An ICU matcher refers to its input and its pattern instead of copying them, so both text and
    // compiled have to outlive it.
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(html.data(), static_cast<int32_t>(html.size())));
    const std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(text, status));
    if (U_FAILURE(status) || !matcher || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString group = matcher->group(1, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string candidate;
    group.toUTF8String(candidate);
    return candidate;
}

// The search resumes behind the inserted text, so replacements are not replaced again: with
// "&amp;" to "&", "&amp;amp;" becomes "&amp;". `from` must not be empty.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::vector<std::string> VocabularyPronunciationAudioSource::directURLs(VocabularyPronunciationSource source,
                                                                        std::string_view word) {
    using enum VocabularyPronunciationSource;
    const std::string_view trimmed = VocabularyStore::trimmedWord(word);
    if (trimmed.empty()) return {};
    // Youdao takes the word as a query value, so phrases and accented words work here and the
    // letter test below does not apply. US "apple" gives the query audio=apple&type=2, UK the same
    // with type=1.
    if (source == youdaoUS || source == youdaoUK) {
        const std::string query =
            "audio=" + WebAddress::encodeQueryValue(trimmed) + "&type=" + (source == youdaoUS ? "2" : "1");
        return listOf(WebAddress::https(DictionaryHosts::youdaoVoice, "/dictvoice", query));
    }
    const auto letters = letterWord(trimmed);
    if (!letters) return {};
    const std::string& w = *letters;
    switch (source) {
        case youdaoUS:
        case youdaoUK: return {};
        case cambridgeUS:
        case cambridgeUK:
            // For cambridgeUS and "apple" the path is
            // /media/english/us_pron/a/app/apple/apple.mp3.
            return listOf(WebAddress::https(DictionaryHosts::cambridge,
                                            "/media/english/" + std::string(pageDirectory(source)) + prefixFolders(w) +
                                                "/" + WebAddress::encodePathSegment(w) + ".mp3"));
        case collinsUS:
        case collinsUK: {
            // The accent is part of the file name: "apple" gives en_us_apple.mp3 or
            // en_gb_apple.mp3.
            const std::string file = std::string(source == collinsUS ? "en_us" : "en_gb") + "_" + w + ".mp3";
            return listOf(
                WebAddress::https(DictionaryHosts::collins, "/sounds/hwd_sounds/" + WebAddress::encodePathSegment(file)));
        }
        case oxfordUS:
        case oxfordUK:
            // The folders are laid out as for Cambridge, but the file name repeats the accent:
            // apple__1_us_1.mp3 lies under us_pron, apple__1_gb_1.mp3 under uk_pron.
            return listOf(WebAddress::https(DictionaryHosts::oxfordLearners,
                                            "/media/english/" + std::string(pageDirectory(source)) + prefixFolders(w) +
                                                "/" + WebAddress::encodePathSegment(w) + "__1_" +
                                                (source == oxfordUS ? "us" : "gb") + "_1.mp3"));
    }
    return {};
}

std::vector<std::string> VocabularyPronunciationAudioSource::lookupURLs(VocabularyPronunciationSource source,
                                                                        std::string_view word) {
    using enum VocabularyPronunciationSource;
    const auto letters = letterWord(word);
    if (!letters) return {};
    switch (source) {
        case cambridgeUS:
        case cambridgeUK:
            return listOf(WebAddress::https(DictionaryHosts::cambridge,
                                            "/dictionary/english/" + WebAddress::encodePathSegment(*letters)));
        case oxfordUS:
        case oxfordUK:
            return listOf(WebAddress::https(DictionaryHosts::oxfordLearners,
                                            "/definition/english/" + WebAddress::encodePathSegment(*letters)));
        // These sources have direct addresses only, so there is no page to search.
        case youdaoUS:
        case youdaoUK:
        case collinsUS:
        case collinsUK: return {};
    }
    return {};
}

std::string_view VocabularyPronunciationAudioSource::pageDirectory(VocabularyPronunciationSource source) {
    return source == VocabularyPronunciationSource::cambridgeUS || source == VocabularyPronunciationSource::oxfordUS
               ? "us_pron"
               : "uk_pron";
}

std::optional<std::string> VocabularyPronunciationAudioSource::firstAudioURL(std::string_view html,
                                                                             std::string_view pageURL,
                                                                             std::string_view directory) {
    auto candidate = firstMatch(html, directory);
    if (!candidate) return std::nullopt;
    // Attribute values in HTML write "&" as "&amp;"; left as it is, the entity would end up in the
    // requested address.
    replaceAll(*candidate, "&amp;", "&");
    const bool standsAlone = startsWith(*candidate, "http://") || startsWith(*candidate, "https://");
    const auto address = standsAlone ? WebAddress::absolute(*candidate) : WebAddress::resolve(pageURL, *candidate);
    if (!address) return std::nullopt;
    const auto page = WebAddress::components(pageURL);
    const auto found = WebAddress::components(*address);
    if (!page || !found || found->scheme != "https" || found->host != page->host || found->hasUserInfo ||
        (found->port && *found->port != 443)) {
        return std::nullopt;
    }
    return address;
}

}  // namespace lumenvale
