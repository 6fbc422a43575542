#pragma once
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Platform/Network/HttpsFetcher.hpp"

namespace lumenvale {

// Answers a request from memory when the same request had a successful answer (2xx, non-empty body) before,
// whatever its age; otherwise fetches through `inner` and keeps what succeeded. Bounded: the least recently used
// answers go first once either limit is passed, and a body larger than the byte limit is never kept.
// Thread-safe; the fetch itself runs outside the lock.
class CachingHttpsFetcher final : public HttpsFetcher {
public:
    struct Options {
        std::size_t maximumEntries = 64;
        std::size_t maximumBytes = 16 * 1024 * 1024;
    };

    // `inner` must outlive this.
    CachingHttpsFetcher(HttpsFetcher& inner, Options options);

    HttpsFetchResult fetch(const HttpsRequest& request, std::stop_token stop = {}) override;

private:
    using Order = std::list<std::string>;
    struct Entry {
        HttpsResponse response;
        Order::iterator place;
    };

    static std::string keyOf(const HttpsRequest& request);
    void keep(const std::string& key, const HttpsResponse& response);

    HttpsFetcher& inner_;
    const Options options_;
    std::mutex mutex_;
    Order order_;  // most recently used first
    std::unordered_map<std::string, Entry> entries_;
    std::size_t bytes_ = 0;
};

}  // namespace lumenvale
