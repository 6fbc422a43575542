/*
 * Serves repeated requests from memory and passes the rest to the inner fetcher. A fetch builds a
 * key, looks it up under the lock and, on a miss, calls the inner fetcher unlocked, then hands a
 * good answer to keep(), which takes the lock again. The map, the recency list and the byte total
 * describe the same set of answers, so they change together under the mutex.
 */
#include "Platform/Network/CachingHttpsFetcher.hpp"

namespace lumenvale {

CachingHttpsFetcher::CachingHttpsFetcher(HttpsFetcher& inner, Options options) : inner_(inner), options_(options) {}

std::string CachingHttpsFetcher::keyOf(const HttpsRequest& request) {
    // Addresses, header names and values and host names cannot hold a newline, so the joined form is unambiguous.
    std::string key = request.url;
    for (const auto& [name, value] : request.headers) key.append("\nH").append(name).append(":").append(value);
    for (const auto& host : request.allowedHosts) key.append("\nA").append(host);
    return key;
}

HttpsFetchResult CachingHttpsFetcher::fetch(const HttpsRequest& request, std::stop_token stop) {
    // Checked before the look-up, so a stopped caller gets cancelled even when the answer is in
    // memory.
    if (stop.stop_requested()) return HttpsFetchError{HttpsFetchError::Code::cancelled};
    const std::string key = keyOf(request);
    {
        std::lock_guard lock(mutex_);
        if (const auto found = entries_.find(key); found != entries_.end()) {
            // Splicing moves the list node without invalidating iterators, so the entry's stored
            // place stays valid.
            order_.splice(order_.begin(), order_, found->second.place);
            return found->second.response;
        }
    }
    HttpsFetchResult result = inner_.fetch(request, stop);
    if (const auto* response = std::get_if<HttpsResponse>(&result);
        response && response->isSuccess() && !response->body.empty()) {
        keep(key, *response);
    }
    return result;
}

void CachingHttpsFetcher::keep(const std::string& key, const HttpsResponse& response) {
    if (response.body.size() > options_.maximumBytes || options_.maximumEntries == 0) return;
    std::lock_guard lock(mutex_);
    // Two threads can miss on the same key and both arrive here. The earlier entry goes first, or
    // its bytes would be counted twice and its key would stay in the list twice.
    if (const auto found = entries_.find(key); found != entries_.end()) {
        bytes_ -= found->second.response.body.size();
        order_.erase(found->second.place);
        entries_.erase(found);
    }
    order_.push_front(key);
    entries_.emplace(key, Entry{response, order_.begin()});
    bytes_ += response.body.size();
    // The new answer is at the front and fits by itself, so it survives this loop. With a limit of
    // 10 bytes, holding 6 (oldest) and 3 and adding 4 makes 13; dropping the 6 leaves 7.
    while (entries_.size() > options_.maximumEntries || bytes_ > options_.maximumBytes) {
        const auto oldest = entries_.find(order_.back());
        bytes_ -= oldest->second.response.body.size();
        entries_.erase(oldest);
        order_.pop_back();
    }
}

}  // namespace lumenvale
