#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "Platform/Network/HttpsFetcher.hpp"

namespace lumenvale {

// The fetcher over libcurl: https only, the address and every redirect too, each on a host the request allows;
// the peer's certificate and host name verified; one time-out for the whole fetch, redirects included; a body
// past the size limit cut off and refused. Redirects are followed here, one at a time, so each is checked before
// a connection is made. Thread-safe: each fetch has its own handles.
class CurlHttpsFetcher final : public HttpsFetcher {
public:
    struct Options {
        // Certificates to trust, PEM; empty trusts the system's store.
        std::string caFile;
        // libcurl's connect-to entries ("HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT"): tests send the dictionaries'
        // hosts to a local server. None in production.
        std::vector<std::string> connectTo;
        double timeoutSeconds = 4;
        std::size_t maximumBytes = 4 * 1024 * 1024;
        int maximumRedirects = 5;
    };

    explicit CurlHttpsFetcher(Options options);

    HttpsFetchResult fetch(const HttpsRequest& request, std::stop_token stop = {}) override;

private:
    Options options_;
};

}  // namespace lumenvale
