#pragma once
#include <array>
#include <string_view>

namespace lumenvale {

// The web hosts of the online dictionaries, all over https. Paths and query keys are fixed by the address rules;
// only these names are ours to choose, and every address the vocabulary feature opens or fetches uses one.
namespace DictionaryHosts {

inline constexpr std::string_view youdaoPages = "dict.youdao.com";
inline constexpr std::string_view youdaoVoice = "dict.youdao.com";
inline constexpr std::string_view cambridge = "dictionary.cambridge.org";
inline constexpr std::string_view oxfordLearners = "www.oxfordlearnersdictionaries.com";
inline constexpr std::string_view collins = "www.collinsdictionary.com";
inline constexpr std::string_view longman = "www.ldoceonline.com";
inline constexpr std::string_view merriamWebster = "www.merriam-webster.com";

// Each host once.
inline constexpr std::array<std::string_view, 6> all = {youdaoPages, cambridge, oxfordLearners,
                                                        collins,     longman,   merriamWebster};

}  // namespace DictionaryHosts

}  // namespace lumenvale
