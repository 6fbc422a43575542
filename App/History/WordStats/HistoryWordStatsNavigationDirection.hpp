#pragma once
#include <string_view>

namespace lumenvale {

// Which way the word-statistics panel moves through a word's occurrences.
enum class HistoryWordStatsNavigationDirection { previous, next };

constexpr std::string_view toString(HistoryWordStatsNavigationDirection direction) {
    return direction == HistoryWordStatsNavigationDirection::next ? "next" : "previous";
}

}  // namespace lumenvale
