#pragma once
#include <cstddef>

namespace lumenvale {

// A word of a sentence as UTF-8 byte offsets: [begin, end).
struct HistoryTranscriptWordRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    friend bool operator==(const HistoryTranscriptWordRange&, const HistoryTranscriptWordRange&) = default;
};

}  // namespace lumenvale
