#pragma once
#include <string>

namespace lumenvale {

// One source sentence with its translation, cut from a saved bilingual transcript. `id` is the position of the
// piece it came from, counting pieces that gave no block.
struct BilingualTranscriptBlock {
    int id = 0;
    std::string source;
    std::string translation;  // possibly empty

    friend bool operator==(const BilingualTranscriptBlock&, const BilingualTranscriptBlock&) = default;
};

}  // namespace lumenvale
