#pragma once
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "App/History/WordStats/HistoryWordStats.hpp"
#include "App/History/WordStats/HistoryWordStatsCacheKey.hpp"

namespace lumenvale {

// Word statistics of the last twelve builds, shared by every detail pane of the process so that a recording shown
// again needs no rebuild. Least recently used goes first; a hit and an insertion both count as a use. Never stored.
// Main executor only.
class HistoryWordStatsMemoryCache {
public:
    static constexpr std::size_t capacity = 12;

    static HistoryWordStatsMemoryCache& shared();

    // A hit marks the key recent.
    std::optional<HistoryWordStats> value(const HistoryWordStatsCacheKey& key);
    void insert(HistoryWordStats stats, const HistoryWordStatsCacheKey& key);
    void markRecent(const HistoryWordStatsCacheKey& key);

    std::size_t size() const { return values_.size(); }
    bool contains(const HistoryWordStatsCacheKey& key) const { return values_.contains(key); }
    void removeAll();

private:
    std::unordered_map<HistoryWordStatsCacheKey, HistoryWordStats> values_;
    std::vector<HistoryWordStatsCacheKey> recency_;  // least recent first, each key once
};

}  // namespace lumenvale
