#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lumenvale {

// Web addresses: percent-encoding of path segments and query values, and parsing and RFC 3986 resolution by
// libcurl's URL parser. Every function is pure and thread-safe. The first parse opens libcurl (CurlLibrary), which
// reads its libraries from disk: parse off the GUI thread. Without libcurl every address is refused.
namespace WebAddress {

// What an absolute address is made of, as the parser reads it. Scheme and host are lower-cased.
struct Components {
    std::string scheme;
    std::string host;
    std::string path;
    std::optional<int> port;   // none when the address names no port
    bool hasUserInfo = false;  // a user name or a password before the host
};

// UTF-8 bytes percent-encoded except A–Z a–z 0–9 "-" "." "_" "~" and ":"; so "/", "?", "#" and the
// sub-delimiters are always encoded.
std::string encodePathSegment(std::string_view text);
// UTF-8 bytes percent-encoded except A–Z a–z 0–9 "-" "." "_" "~": a value cannot add or end a query item.
std::string encodeQueryValue(std::string_view text);

// The address in its normal form when it parses as an absolute http or https address; none otherwise.
std::optional<std::string> absolute(std::string_view text);
// `reference` resolved against the absolute `base` (a reference with its own scheme stands alone); none when
// either does not parse or the result is not http or https.
std::optional<std::string> resolve(std::string_view base, std::string_view reference);
std::optional<Components> components(std::string_view address);

// "https://" + host + path (+ "?" + query) parsed into its normal form; the path and the query must come
// encoded. None when the parser refuses it.
std::optional<std::string> https(std::string_view host, std::string_view encodedPath,
                                 std::string_view encodedQuery = {});

// True for an address whose scheme is https (in any letter case); nothing is parsed beyond the scheme.
bool isHttps(std::string_view address);

}  // namespace WebAddress

}  // namespace lumenvale
