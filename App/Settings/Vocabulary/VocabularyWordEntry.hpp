#pragma once
#include <string>

namespace lumenvale {

// One line of the vocabulary pane's word list: the word and its 1-based place in the tab's whole list, which a
// search does not renumber.
struct VocabularyWordEntry {
    int ordinal = 0;
    std::string word;

    // "3-apple": unique within one list, since a list holds each place once.
    std::string id() const { return std::to_string(ordinal) + "-" + word; }

    bool operator==(const VocabularyWordEntry&) const = default;
};

}  // namespace lumenvale
