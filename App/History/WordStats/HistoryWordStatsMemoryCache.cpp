/*
 * Pairs a map of finished statistics with a recency list: used keys move to the back, and eviction
 * takes from the front.
 */
#include "App/History/WordStats/HistoryWordStatsMemoryCache.hpp"

#include <algorithm>

namespace lumenvale {

HistoryWordStatsMemoryCache& HistoryWordStatsMemoryCache::shared() {
    static HistoryWordStatsMemoryCache cache;
    return cache;
}

std::optional<HistoryWordStats> HistoryWordStatsMemoryCache::value(const HistoryWordStatsCacheKey& key) {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    // Only the recency list changes here, so the iterator stays valid.
    markRecent(key);
    return found->second;
}

void HistoryWordStatsMemoryCache::insert(HistoryWordStats stats, const HistoryWordStatsCacheKey& key) {
    values_.insert_or_assign(key, std::move(stats));
    markRecent(key);
    while (recency_.size() > capacity) {
        // The map goes first, while the front key still names the entry; a thirteenth key drops
        // one.
        values_.erase(recency_.front());
        recency_.erase(recency_.begin());
    }
}

void HistoryWordStatsMemoryCache::markRecent(const HistoryWordStatsCacheKey& key) {
    std::erase(recency_, key);
    recency_.push_back(key);
}

void HistoryWordStatsMemoryCache::removeAll() {
    values_.clear();
    recency_.clear();
}

}  // namespace lumenvale
