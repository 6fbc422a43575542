#pragma once
#include <stop_token>
#include <variant>

#include "Platform/Network/HttpsFetchError.hpp"
#include "Platform/Network/HttpsRequest.hpp"
#include "Platform/Network/HttpsResponse.hpp"

namespace lumenvale {

using HttpsFetchResult = std::variant<HttpsResponse, HttpsFetchError>;

// Fetches over https. A blocking call: callers make it on a worker, never on the GUI thread. Thread-safe.
class HttpsFetcher {
public:
    virtual ~HttpsFetcher() = default;
    // The answer, or why there is none. A stop requested on `stop` ends a running transfer at once (cancelled).
    virtual HttpsFetchResult fetch(const HttpsRequest& request, std::stop_token stop = {}) = 0;
};

}  // namespace lumenvale
