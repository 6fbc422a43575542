#pragma once
#include <string>
#include <string_view>

namespace lumenvale {

// Why a fetch gave no answer.
struct HttpsFetchError {
    enum class Code {
        insecureAddress,  // not https, or the address or a redirect on a host the request does not allow
        untrusted,        // the server's certificate or host name did not verify
        timedOut,         // the whole fetch took longer than its time-out
        tooLarge,         // the body passed the size limit
        cancelled,        // the caller stopped it
        network,          // no connection, a broken transfer, too many redirects
    };

    Code code;

    // A Simplified-Chinese sentence for callers that show errors.
    std::string message() const;
    friend bool operator==(const HttpsFetchError&, const HttpsFetchError&) = default;
};

std::string_view toString(HttpsFetchError::Code code);

}  // namespace lumenvale
