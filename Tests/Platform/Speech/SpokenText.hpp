#pragma once
#include <string>
#include <vector>

#include "Platform/Speech/PocketSphinxWordPaths.hpp"

namespace lumenvale::testing {

// The words of a path as the library's own hypothesis writes them: no fillers, no sentence marks, no pronunciation
// numbers.
inline std::string spokenText(const std::vector<PocketSphinxWordPaths::Word>& path) {
    std::string text;
    for (const auto& word : path) {
        if (word.text.empty() || word.text.front() == '<' || word.text.front() == '[') continue;
        text += (text.empty() ? "" : " ") + word.text.substr(0, word.text.find('('));
    }
    return text;
}

}  // namespace lumenvale::testing
