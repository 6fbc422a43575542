#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Words/VocabularyPronunciationSource.hpp"

namespace lumenvale {

// Where the pronunciation of a word can be had: direct clip addresses, and dictionary pages whose HTML names a
// clip. Pure functions, callable on any thread; every address is https on a host of DictionaryHosts.
namespace VocabularyPronunciationAudioSource {

// The clip's address (at most one): Youdao takes any trimmed word; the others only a word of the letters a–z
// (after lower-casing).
std::vector<std::string> directURLs(VocabularyPronunciationSource source, std::string_view word);
// The dictionary page naming the clip (at most one), for Cambridge and Oxford and a word of the letters a–z after
// lower-casing; the word is not trimmed.
std::vector<std::string> lookupURLs(VocabularyPronunciationSource source, std::string_view word);
// "us_pron" for cambridgeUS and oxfordUS, "uk_pron" for the others.
std::string_view pageDirectory(VocabularyPronunciationSource source);
// The first src="…/media/english/<directory>/….mp3" of the page, resolved against the page's address. The page
// comes from elsewhere and decides the next fetch, so only an https address on the page's own host, on the default
// port and without user info is given; anything else gives none.
std::optional<std::string> firstAudioURL(std::string_view html, std::string_view pageURL, std::string_view directory);

}  // namespace VocabularyPronunciationAudioSource

}  // namespace lumenvale
