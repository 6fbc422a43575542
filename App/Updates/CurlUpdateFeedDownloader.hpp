#pragma once
#include <cstddef>
#include <string>
#include <variant>

#include "App/Updates/Results/UpdateError.hpp"
#include "App/Updates/UpdateFeedDownloader.hpp"
#include "Platform/Network/CurlHttpsFetcher.hpp"

namespace lumenvale {

// The feed through the process's https fetcher: the address and every redirect must be https (on any host), the
// peer's certificate and host name are verified, a transfer ends after the time-out, and a body past the size limit
// is cut off and refused. Thread-safe.
class CurlUpdateFeedDownloader final : public UpdateFeedDownloader {
public:
    struct Options {
        // Certificates to trust, PEM; empty trusts the system's store.
        std::string caFile;
        double timeoutSeconds = 15;
        std::size_t maximumBytes = 1024 * 1024;
    };

    explicit CurlUpdateFeedDownloader(Options options);

    std::variant<std::string, UpdateError> download(const std::string& url) override;

    // True for an address starting with "https://" (in any case), the one form this downloader fetches.
    static bool isHttps(const std::string& url);

private:
    CurlHttpsFetcher fetcher_;
};

}  // namespace lumenvale
