#pragma once
#include <string>

namespace lumenvale {

// What the server answered to the last request of a fetch (after redirects), whatever its status.
struct HttpsResponse {
    long status = 0;
    std::string contentType;  // the Content-Type header as sent; empty when there was none
    std::string body;

    bool isSuccess() const { return status >= 200 && status <= 299; }
    friend bool operator==(const HttpsResponse&, const HttpsResponse&) = default;
};

}  // namespace lumenvale
