/*
 * Fetches the update feed over https and reduces the outcome to either the body or a single
 * UpdateError code.
 */
#include "App/Updates/CurlUpdateFeedDownloader.hpp"

#include "Core/Diagnostics/BuildInfo.hpp"
#include "Platform/Network/WebAddress.hpp"

namespace lumenvale {

CurlUpdateFeedDownloader::CurlUpdateFeedDownloader(Options options)
    : fetcher_({.caFile = std::move(options.caFile),
                .timeoutSeconds = options.timeoutSeconds,
                .maximumBytes = options.maximumBytes}) {}

bool CurlUpdateFeedDownloader::isHttps(const std::string& url) { return WebAddress::isHttps(url); }

std::variant<std::string, UpdateError> CurlUpdateFeedDownloader::download(const std::string& url) {
    const auto result = fetcher_.fetch({.url = url, .headers = {{"User-Agent", "Lumenvale/" + BuildInfo::version()}}});
    if (const auto* error = std::get_if<HttpsFetchError>(&result)) {
        switch (error->code) {
            case HttpsFetchError::Code::insecureAddress: return UpdateError{UpdateError::Code::insecureAddress};
            case HttpsFetchError::Code::tooLarge: return UpdateError{UpdateError::Code::tooLarge};
            // Fetch failures other than the two above are merged into one network error, so
            // callers cannot tell them apart.
            default: return UpdateError{UpdateError::Code::network};
        }
    }
    // Each branch of the switch returns, so an error never gets this far.
    const auto& response = std::get<HttpsResponse>(result);
    // Only 200 counts: even another success status such as 204 is refused instead of passing its
    // body on as a feed.
    if (response.status != 200) return UpdateError{UpdateError::Code::httpStatus};
    return response.body;
}

}  // namespace lumenvale
