/*
 * Stands in for a real fetcher with scripted answers and a record of requests. fetch() records
 * first, then runs the callback, then looks at the stop and the answers, and one mutex guards all
 * three members.
 */
#include "Platform/Network/FakeHttpsFetcher.hpp"

namespace lumenvale {

void FakeHttpsFetcher::answer(const std::string& url, HttpsFetchResult result) {
    std::lock_guard lock(mutex_);
    // A second answer for the same address replaces the first.
    answers_.insert_or_assign(url, std::move(result));
}

void FakeHttpsFetcher::answer(const std::string& url, const std::string& contentType, const std::string& body) {
    answer(url, HttpsResponse{200, contentType, body});
}

void FakeHttpsFetcher::setOnFetch(std::function<void(const HttpsRequest&)> onFetch) {
    std::lock_guard lock(mutex_);
    onFetch_ = std::move(onFetch);
}

HttpsFetchResult FakeHttpsFetcher::fetch(const HttpsRequest& request, std::stop_token stop) {
    std::function<void(const HttpsRequest&)> onFetch;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        onFetch = onFetch_;
    }
    // Runs on a copy with the lock released, so the callback may call answer() or requests()
    // without a deadlock; an answer it scripts is found by this same fetch.
    if (onFetch) onFetch(request);
    // Checked after the callback, so a stop requested there cancels this fetch.
    if (stop.stop_requested()) return HttpsFetchError{HttpsFetchError::Code::cancelled};
    std::lock_guard lock(mutex_);
    // Only the address decides; headers and allowed hosts are recorded but not compared.
    const auto found = answers_.find(request.url);
    if (found == answers_.end()) return HttpsResponse{404, "text/html", ""};
    return found->second;
}

std::vector<HttpsRequest> FakeHttpsFetcher::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> FakeHttpsFetcher::requestedURLs() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> urls;
    for (const auto& request : requests_) urls.push_back(request.url);
    return urls;
}

}  // namespace lumenvale
