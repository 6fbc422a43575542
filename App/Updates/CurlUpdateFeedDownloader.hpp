#pragma once
#include <cstddef>
#include <string>
#include <variant>

#include "App/Updates/UpdateError.hpp"
#include "App/Updates/UpdateFeedDownloader.hpp"

namespace lumenvale {

// The feed over libcurl, https only: the address and every redirect must be https, the peer's certificate and
// host name are verified, a transfer ends after the time-out, and a body past the size limit is cut off and
// refused. Thread-safe: each call has its own handle.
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
    Options options_;
};

}  // namespace lumenvale
