/*
 * Parses, resolves and builds web addresses with libcurl's URL functions, and percent-encodes text
 * for them. The public functions that parse go through parsed(), which gives an empty handle for
 * whatever is not a well-formed http or https address, and then read parts from that handle.
 * isHttps() and the two encoders work on the text alone and need no library.
 */
#include "Platform/Network/WebAddress.hpp"

#include <memory>

#include "Platform/Network/CurlLibrary.hpp"

namespace lumenvale {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&::curl_url_cleanup)>;

// Empty when libcurl could not be loaded: every address is then refused.
UrlHandle newUrlHandle() {
    const CurlFunctions* curl = CurlLibrary::functions();
    // The null deleter does no harm: unique_ptr does not call its deleter on a null pointer.
    if (!curl) return UrlHandle(nullptr, nullptr);
    return UrlHandle(curl->url(), curl->urlCleanup);
}

// Only called on a handle newUrlHandle made, so the library is there.
const CurlFunctions& curl() { return *CurlLibrary::functions(); }

// Spelled out instead of using isalnum, whose answer depends on the locale.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Works byte by byte, so a UTF-8 character of the bytes C3 A9 becomes "%C3%A9". A "%" becomes
// "%25", so text that is already encoded must not be passed in again.
std::string percentEncode(std::string_view text, bool keepColon) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, because a negative char shifted right would index outside the digits.
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || (keepColon && c == ':')) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

// Gives nothing when the address lacks the part. The text is libcurl's allocation, so it is copied
// and then released with libcurl's own function.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl().urlGet(url, which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string value(text);
    curl().freeText(text);
    return value;
}

// Only web addresses: the parser also takes file:, ftp: and others, which nothing here may fetch or show.
bool isWebScheme(CURLU* url) {
    const auto scheme = part(url, CURLUPART_SCHEME);
    return scheme && (*scheme == "https" || *scheme == "http");
}

UrlHandle parsed(std::string_view text) {
    UrlHandle url = newUrlHandle();
    if (!url) return url;
    // The copy supplies the terminating zero libcurl needs. Text with a zero byte inside is
    // refused, as the parser would see only what stands before it.
    const std::string copy(text);
    // No guessing of a scheme, and no spaces or control bytes let through unencoded.
    if (copy.find('\0') != std::string::npos ||
        curl().urlSet(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        !isWebScheme(url.get())) {
        url.reset();
    }
    return url;
}

}  // namespace

// The colon stays but a slash is encoded, so "a/b:c" gives "a%2Fb:c" and remains one segment.
std::string WebAddress::encodePathSegment(std::string_view text) { return percentEncode(text, true); }

// Encodes the colon too: "a/b:c" gives "a%2Fb%3Ac".
std::string WebAddress::encodeQueryValue(std::string_view text) { return percentEncode(text, false); }

std::optional<std::string> WebAddress::absolute(std::string_view text) {
    const UrlHandle url = parsed(text);
    if (!url) return std::nullopt;
    return part(url.get(), CURLUPART_URL);
}

// With a base path of "/x/y", the reference "../z" leads to "/z" on the same host.
std::optional<std::string> WebAddress::resolve(std::string_view base, std::string_view reference) {
    const UrlHandle url = parsed(base);
    if (!url) return std::nullopt;
    const std::string copy(reference);
    if (copy.find('\0') != std::string::npos) return std::nullopt;
    // Setting a relative address on a parsed one resolves it as RFC 3986 says.
    if (curl().urlSet(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    // Checked again because an absolute reference replaces the base, scheme included.
    if (!isWebScheme(url.get())) return std::nullopt;
    return part(url.get(), CURLUPART_URL);
}

std::optional<WebAddress::Components> WebAddress::components(std::string_view address) {
    const UrlHandle url = parsed(address);
    if (!url) return std::nullopt;
    Components result;
    result.scheme = part(url.get(), CURLUPART_SCHEME).value_or("");
    result.host = part(url.get(), CURLUPART_HOST).value_or("");
    // Folded so that callers can compare hosts as plain text.
    for (char& c : result.host) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    result.path = part(url.get(), CURLUPART_PATH).value_or("/");
    // Present only when the address spells out a port; the scheme's default is not filled in.
    if (const auto port = part(url.get(), CURLUPART_PORT)) {
        try {
            result.port = std::stoi(*port);
        } catch (...) {
            return std::nullopt;
        }
    }
    // True for a user name or a password, even with only one of them there.
    result.hasUserInfo = part(url.get(), CURLUPART_USER).has_value() || part(url.get(), CURLUPART_PASSWORD).has_value();
    return result;
}

// Joins the pieces as they stand, so path and query must be encoded already and a path must bring
// its leading slash. An empty query adds no "?".
std::optional<std::string> WebAddress::https(std::string_view host, std::string_view encodedPath,
                                             std::string_view encodedQuery) {
    std::string text = "https://";
    text.append(host).append(encodedPath);
    if (!encodedQuery.empty()) text.append("?").append(encodedQuery);
    return absolute(text);
}

// Looks at the prefix only, in either case, and wants at least one character after it; whether the
// rest is well formed is left to components().
bool WebAddress::isHttps(std::string_view address) {
    constexpr std::string_view scheme = "https://";
    if (address.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = address[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

}  // namespace lumenvale
