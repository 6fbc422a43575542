#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lumenvale {

// Word-level comparison of the shown live text with a final result.
namespace CorrectionDiff {

struct WordCounts {
    int dropped = 0;
    int added = 0;
    int common = 0;
    friend bool operator==(const WordCounts&, const WordCounts&) = default;
};

// Lower-cased (full Unicode), split at U+0020 only, each piece reduced to its letters and numbers; empty pieces go.
std::vector<std::string> normalizedWords(std::string_view text);

// Longest common subsequence of the two normalised word lists; memory linear in the shorter list.
WordCounts wordCounts(std::string_view shown, std::string_view final);

}  // namespace CorrectionDiff

}  // namespace lumenvale
