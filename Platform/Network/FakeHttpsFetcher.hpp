#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Network/HttpsFetcher.hpp"

namespace lumenvale {

// A fetcher for tests: scripted answers by address (an address without one answers 404 with an empty body), every
// request recorded. A request whose stop was already requested is recorded and answers cancelled.
class FakeHttpsFetcher final : public HttpsFetcher {
public:
    void answer(const std::string& url, HttpsFetchResult result);
    // 200 with the content type and body.
    void answer(const std::string& url, const std::string& contentType, const std::string& body);
    // Runs inside fetch() before it answers, on the fetching thread (for a test that acts mid-fetch).
    void setOnFetch(std::function<void(const HttpsRequest&)> onFetch);

    HttpsFetchResult fetch(const HttpsRequest& request, std::stop_token stop = {}) override;

    std::vector<HttpsRequest> requests() const;
    std::vector<std::string> requestedURLs() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, HttpsFetchResult> answers_;
    std::vector<HttpsRequest> requests_;
    std::function<void(const HttpsRequest&)> onFetch_;
};

}  // namespace lumenvale
