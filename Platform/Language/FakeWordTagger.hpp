#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Language/WordTagger.hpp"

namespace lumenvale {

// A scripted tagger. A line found in `lines` yields the words given there; any other line is split at spaces,
// each piece a word whose lemma is looked up in `lemmas` (absent when not listed). Every call is recorded.
class FakeWordTagger final : public WordTagger {
public:
    struct Script {
        std::map<std::string, std::vector<TaggedWord>> lines;
        std::map<std::string, std::string> lemmas;
        // (line, language) of every call, in order, over all taggers made from the script.
        std::vector<std::pair<std::string, std::string>> calls;
        int taggersMade = 0;
    };

    explicit FakeWordTagger(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    // Makes taggers over one shared script.
    static WordTaggerFactory factory(std::shared_ptr<Script> script);

    std::vector<TaggedWord> words(std::string_view line, std::string_view language) override;

private:
    std::shared_ptr<Script> script_;
};

}  // namespace lumenvale
