#pragma once
#include <memory>

#include <unicode/brkiter.h>

#include "Platform/Language/WordNetLemmatizer.hpp"
#include "Platform/Language/WordTagger.hpp"

namespace lumenvale {

// Words from ICU's word breaks: the segments whose rule status says number, letter, kana or ideograph. Two letter
// runs joined by a single "-" with no space around it stay one word ("well-known", "mother-in-law"), as a
// dictionary would list them. Lemmas come from the lemmatiser for English and are absent for other languages.
//
// Holds one break iterator for all lines it is given; one thread at a time.
class IcuWordTagger final : public WordTagger {
public:
    // Over the shared lemmatiser, held while the tagger lives.
    IcuWordTagger();
    // Over a lemmatiser the caller keeps alive.
    explicit IcuWordTagger(const WordNetLemmatizer& lemmatizer);
    ~IcuWordTagger() override;

    // The production factory: a tagger over the shared lemmatiser.
    static WordTaggerFactory factory();

    std::vector<TaggedWord> words(std::string_view line, std::string_view language) override;

private:
    std::shared_ptr<const WordNetLemmatizer> held_;
    const WordNetLemmatizer& lemmatizer_;
    std::unique_ptr<icu::BreakIterator> breaks_;
};

}  // namespace lumenvale
