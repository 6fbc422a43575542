#pragma once
#include <optional>
#include <string>

namespace lumenvale {

// One word a WordTagger found in a line: its text as written and, where the language has them, its lemma.
struct TaggedWord {
    std::string text;
    std::optional<std::string> lemma;

    friend bool operator==(const TaggedWord&, const TaggedWord&) = default;
};

}  // namespace lumenvale
