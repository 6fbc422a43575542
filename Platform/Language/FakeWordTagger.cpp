/*
 * Replays a shared script in place of real tagging. Taggers from one factory log their calls and
 * their number in the same Script, so whoever holds it sees them all together.
 */
#include "Platform/Language/FakeWordTagger.hpp"

namespace lumenvale {

WordTaggerFactory FakeWordTagger::factory(std::shared_ptr<Script> script) {
    return [script = std::move(script)] {
        ++script->taggersMade;
        return std::make_unique<FakeWordTagger>(script);
    };
}

std::vector<TaggedWord> FakeWordTagger::words(std::string_view line, std::string_view language) {
    script_->calls.emplace_back(std::string(line), std::string(language));
    if (const auto found = script_->lines.find(std::string(line)); found != script_->lines.end()) return found->second;
    std::vector<TaggedWord> words;
    std::size_t start = 0;
    // Leading, trailing or doubled spaces make empty pieces, which are skipped: "a  b" gives "a"
    // and "b".
    while (start <= line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        if (end > start) {
            TaggedWord word{std::string(line.substr(start, end - start)), std::nullopt};
            if (const auto lemma = script_->lemmas.find(word.text); lemma != script_->lemmas.end()) {
                word.lemma = lemma->second;
            }
            words.push_back(std::move(word));
        }
        start = end + 1;
    }
    return words;
}

}  // namespace lumenvale
