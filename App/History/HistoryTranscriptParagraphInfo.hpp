#pragma once
#include <string>

namespace lumenvale {

// One non-empty line of a saved transcript. `id` is its place among the non-empty lines, from 0: the sentence
// index that also names the bilingual block and the timeline sentence of the same number.
struct HistoryTranscriptParagraphInfo {
    int id = 0;
    std::string text;

    friend bool operator==(const HistoryTranscriptParagraphInfo&, const HistoryTranscriptParagraphInfo&) = default;
};

}  // namespace lumenvale
