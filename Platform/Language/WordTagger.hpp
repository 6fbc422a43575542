#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "Platform/Language/TaggedWord.hpp"

namespace lumenvale {

// Splits lines into words and names their lemmas. One tagger serves one run over a text, line by line, on one
// thread; a new run makes a new tagger.
class WordTagger {
public:
    virtual ~WordTagger() = default;
    // The words of `line` in order, without punctuation and white space. `language` is a code such as "en".
    virtual std::vector<TaggedWord> words(std::string_view line, std::string_view language) = 0;
};

using WordTaggerFactory = std::function<std::unique_ptr<WordTagger>()>;

}  // namespace lumenvale
