#include "App/Updates/CurlUpdateFeedDownloader.hpp"

#include <curl/curl.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>

#include "Core/Diagnostics/BuildInfo.hpp"

namespace lumenvale {

namespace {

void initializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
    std::string bytes;
    std::size_t limit = 0;
    bool overflowed = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& body = *static_cast<Body*>(context);
    const std::size_t length = size * count;
    if (length > body.limit - body.bytes.size()) {
        body.overflowed = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    body.bytes.append(data, length);
    return length;
}

}  // namespace

CurlUpdateFeedDownloader::CurlUpdateFeedDownloader(Options options) : options_(std::move(options)) {
    initializeCurlOnce();
}

bool CurlUpdateFeedDownloader::isHttps(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

std::variant<std::string, UpdateError> CurlUpdateFeedDownloader::download(const std::string& url) {
    // curl refuses other protocols too (below); checking first means no connection is ever made for them.
    if (!isHttps(url)) return UpdateError{UpdateError::Code::insecureAddress};

    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) return UpdateError{UpdateError::Code::network};
    CURL* curl = handle.get();

    Body body;
    body.limit = options_.maximumBytes;
    const std::string userAgent = "Lumenvale/" + BuildInfo::version();
    const long timeoutMS = std::lround(options_.timeoutSeconds * 1000);

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options_.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMS);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maximumBytes));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);

    const CURLcode result = curl_easy_perform(curl);
    if (body.overflowed || result == CURLE_FILESIZE_EXCEEDED) return UpdateError{UpdateError::Code::tooLarge};
    if (result == CURLE_UNSUPPORTED_PROTOCOL) return UpdateError{UpdateError::Code::insecureAddress};
    if (result != CURLE_OK) return UpdateError{UpdateError::Code::network};

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return UpdateError{UpdateError::Code::httpStatus};
    return std::move(body.bytes);
}

}  // namespace lumenvale
