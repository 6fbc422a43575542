#pragma once
// Word error rate of a recogniser: a plain Levenshtein distance over lower-cased words (substitutions, insertions
// and deletions), divided by the number of reference words.
#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace lumenvale::testing {

// The words of a text, split at white space, lower-cased (ASCII letters only: the references are English) and
// without sentence and clause marks, which the references do not write.
inline std::vector<std::string> lowerCasedWords(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        std::erase_if(word, [](char c) { return std::string_view(".,?!;:").find(c) != std::string_view::npos; });
        if (word.empty()) continue;
        std::transform(word.begin(), word.end(), word.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        words.push_back(std::move(word));
    }
    return words;
}

// The fewest substitutions, insertions and deletions that turn the reference into the hypothesis.
inline std::size_t wordErrors(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis) {
    std::vector<std::size_t> previous(hypothesis.size() + 1), current(hypothesis.size() + 1);
    for (std::size_t j = 0; j <= hypothesis.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= reference.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= hypothesis.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
            current[j] = std::min({substitution, previous[j] + 1, current[j - 1] + 1});
        }
        std::swap(previous, current);
    }
    return previous[hypothesis.size()];
}

// Errors and reference words summed over several utterances; the rate is their quotient, in percent.
struct WordErrorTally {
    std::size_t errors = 0;
    std::size_t referenceWords = 0;

    void add(std::string_view reference, std::string_view hypothesis) {
        const auto expected = lowerCasedWords(reference);
        errors += wordErrors(expected, lowerCasedWords(hypothesis));
        referenceWords += expected.size();
    }
    double percent() const {
        return referenceWords == 0 ? 0.0 : 100.0 * static_cast<double>(errors) / static_cast<double>(referenceWords);
    }
};

}  // namespace lumenvale::testing
