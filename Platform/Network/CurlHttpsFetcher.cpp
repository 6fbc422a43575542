/*
 * Fetches one address over libcurl, hop by hop, and turns each way it can fail into an error code.
 * fetch() checks the address, fixes one deadline, builds the header and connect-to lists and then
 * loops: each round runs transfer() on fresh handles and either returns the answer or checks the
 * redirect's target and goes on there. Within a hop the multi interface drives the transfer so
 * that a stop can wake it, and the body gathers in a ReceivedBody that the write callback fills up
 * to the size limit.
 */
#include "Platform/Network/CurlHttpsFetcher.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <variant>

#include "Platform/Network/CurlLibrary.hpp"
#include "Platform/Network/WebAddress.hpp"

namespace lumenvale {
namespace {

using Clock = std::chrono::steady_clock;
using Error = HttpsFetchError::Code;

// On the first fetch, not when a fetcher is made: the TLS library's start-up touches some 3 MB, and a program
// without an update feed may never fetch anything.
void startCurlOnce(const CurlFunctions& curl) {
    static std::once_flag once;
    // Concurrent first fetches wait here until one of them has finished the initialisation, so
    // none makes a handle before it.
    std::call_once(once, [&curl] { curl.globalInit(CURL_GLOBAL_DEFAULT); });
}

// The write callback's context. The bytes never grow past the limit, and the flag tells a body cut
// off here from other failed transfers.
struct ReceivedBody {
    std::string bytes;
    std::size_t limit = 0;
    bool overflowed = false;
};

std::size_t appendReceivedBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& body = *static_cast<ReceivedBody*>(context);
    const std::size_t length = size * count;
    // Written as a subtraction, which cannot wrap because the bytes held never exceed the limit.
    // With a limit of 10 and 8 bytes held, a piece of 2 fits, while a piece of 3 is refused whole.
    if (length > body.limit - body.bytes.size()) {
        body.overflowed = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    body.bytes.append(data, length);
    return length;
}

// Owns a libcurl string list and frees it at the end of its scope. A handle given the list keeps
// only the pointer, so the list must outlive the transfers that use it; copying is barred because
// two owners would free it twice.
struct CurlList {
    const CurlFunctions& curl;
    curl_slist* items = nullptr;
    explicit CurlList(const CurlFunctions& functions) : curl(functions) {}
    CurlList(const CurlList&) = delete;
    CurlList& operator=(const CurlList&) = delete;
    ~CurlList() { curl.listFreeAll(items); }
    bool append(const std::string& item) {
        // On failure libcurl returns null and leaves the old list as it was, so the old head is
        // kept for the destructor to free.
        curl_slist* grown = curl.listAppend(items, item.c_str());
        if (!grown) return false;
        items = grown;
        return true;
    }
};

// Used for the first address and for each redirect target. The host arrives in lower case from
// WebAddress::components and must equal an entry exactly, so an entry with capitals never matches
// and one for a domain does not cover its subdomains.
bool isAllowed(const std::string& address, const HttpsRequest& request) {
    if (!WebAddress::isHttps(address)) return false;
    const auto parts = WebAddress::components(address);
    if (!parts || parts->scheme != "https") return false;
    if (request.allowedHosts.empty()) return true;
    return std::find(request.allowedHosts.begin(), request.allowedHosts.end(), parts->host) !=
           request.allowedHosts.end();
}

// Codes without a case of their own count as network errors. A body cut off by the write callback
// does not get its tooLarge from here: it ends as a write error, which transfer() recognises by
// the overflow flag beforehand.
Error errorFor(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return Error::timedOut;
        case CURLE_FILESIZE_EXCEEDED: return Error::tooLarge;
        case CURLE_UNSUPPORTED_PROTOCOL: return Error::insecureAddress;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return Error::untrusted;
        default: return Error::network;
    }
}

// One request, no redirect followed: the answer and, for a redirect, where it leads.
struct Hop {
    HttpsResponse response;
    std::optional<std::string> location;
};

// What every hop of one fetch shares.
struct FetchSettings {
    const CurlHttpsFetcher::Options& options;
    const CurlList& headers;
    const CurlList& connectTo;
};

// libcurl copies the address and the file name, but keeps plain pointers to the two lists and to
// the body, which must therefore stay in place until the transfer is over.
void setTransferOptions(const CurlFunctions& curl, CURL* handle, const std::string& address,
                        const FetchSettings& settings, std::chrono::milliseconds remaining, ReceivedBody& body) {
    const auto& options = settings.options;
    curl.easySetOption(handle, CURLOPT_URL, address.c_str());
    curl.easySetOption(handle, CURLOPT_HTTPGET, 1L);
    curl.easySetOption(handle, CURLOPT_PROTOCOLS_STR, "https");
    // A 3xx answer has to come back as it is, so that fetch() can check and count the redirect.
    curl.easySetOption(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easySetOption(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes libcurl require that the certificate names the host.
    curl.easySetOption(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl.easySetOption(handle, CURLOPT_CAINFO, options.caFile.c_str());
    if (settings.connectTo.items) curl.easySetOption(handle, CURLOPT_CONNECT_TO, settings.connectTo.items);
    if (settings.headers.items) curl.easySetOption(handle, CURLOPT_HTTPHEADER, settings.headers.items);
    // At least 1 here, as transfer() has turned away anything less; libcurl would take 0 as no
    // time-out at all.
    curl.easySetOption(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    curl.easySetOption(handle, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name look-ups
    // Refuses a body whose announced length is too large before reading it; the write callback
    // catches those whose length is not known beforehand.
    curl.easySetOption(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maximumBytes));
    curl.easySetOption(handle, CURLOPT_WRITEFUNCTION, &appendReceivedBody);
    curl.easySetOption(handle, CURLOPT_WRITEDATA, &body);
}

// Drives the transfer until it ends; true when a stop cut it short.
bool stoppedMidway(const CurlFunctions& curl, CURLM* multi, const std::stop_token& stop) {
    // A stop wakes the poll below at once; the transfer is then abandoned mid-way.
    const std::stop_callback wake(stop, [&curl, multi] { curl.multiWakeup(multi); });
    // Starts at 1 so that the first multiPerform runs; from then on libcurl sets it to the number
    // of unfinished transfers.
    int running = 1;
    while (running > 0) {
        if (stop.stop_requested()) return true;
        if (curl.multiPerform(multi, &running) != CURLM_OK) break;
        // The 1000 ms only bound one wait. A wake-up sent between the stop check and this poll is
        // not lost: libcurl lets the next poll return at once.
        if (running > 0 && curl.multiPoll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    return false;
}

CURLcode transferResult(const CurlFunctions& curl, CURLM* multi, CURL* handle) {
    // Stands when no completion message is queued, as after the loop broke off on a multi error;
    // errorFor() then makes it a network error.
    CURLcode result = CURLE_RECV_ERROR;
    int queued = 0;
    while (CURLMsg* message = curl.multiInfoRead(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle) result = message->data.result;
    }
    return result;
}

// The strings easyGetInfo gives belong to the handle, so they are copied into the hop while the
// handle is still alive.
Hop receivedHop(const CurlFunctions& curl, CURL* handle, ReceivedBody& body) {
    Hop hop;
    curl.easyGetInfo(handle, CURLINFO_RESPONSE_CODE, &hop.response.status);
    const char* contentType = nullptr;
    if (curl.easyGetInfo(handle, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
        hop.response.contentType = contentType;
    }
    const char* location = nullptr;
    // libcurl gives the redirect target as an absolute address, even when the header was relative.
    // A 3xx status without a target leaves the location unset, and fetch() returns it as the final
    // answer.
    if (hop.response.status >= 300 && hop.response.status <= 399 &&
        curl.easyGetInfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
        hop.location = location;
    }
    hop.response.body = std::move(body.bytes);
    return hop;
}

// Runs one hop in the time left of the whole fetch: with a 4 s time-out and a first hop that took
// 3 s, the second gets about 1 s.
std::variant<Hop, HttpsFetchError> transfer(const CurlFunctions& curl, const std::string& address,
                                            const FetchSettings& settings, Clock::time_point deadline,
                                            const std::stop_token& stop) {
    if (stop.stop_requested()) return HttpsFetchError{Error::cancelled};
    // The cast drops fractions, so less than a whole millisecond left counts as timed out.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) return HttpsFetchError{Error::timedOut};

    const std::unique_ptr<CURLM, decltype(&::curl_multi_cleanup)> multi(curl.multiInit(), curl.multiCleanup);
    const std::unique_ptr<CURL, decltype(&::curl_easy_cleanup)> easy(curl.easyInit(), curl.easyCleanup);
    if (!multi || !easy) return HttpsFetchError{Error::network};
    CURL* handle = easy.get();
    ReceivedBody body;
    body.limit = settings.options.maximumBytes;
    setTransferOptions(curl, handle, address, settings, remaining, body);
    if (curl.multiAddHandle(multi.get(), handle) != CURLM_OK) return HttpsFetchError{Error::network};

    const bool cancelled = stoppedMidway(curl, multi.get(), stop);
    // Read before the handle is removed, because removal discards its pending message.
    const CURLcode result = transferResult(curl, multi.get(), handle);
    curl.multiRemoveHandle(multi.get(), handle);
    // The order matters: a cancelled transfer has no result of its own, and an overflow shows up
    // as a write error that errorFor() would report as network.
    if (cancelled) return HttpsFetchError{Error::cancelled};
    if (body.overflowed) return HttpsFetchError{Error::tooLarge};
    if (result != CURLE_OK) return HttpsFetchError{errorFor(result)};
    return receivedHop(curl, handle, body);
}

}  // namespace

CurlHttpsFetcher::CurlHttpsFetcher(Options options) : options_(std::move(options)) {}

HttpsFetchResult CurlHttpsFetcher::fetch(const HttpsRequest& request, std::stop_token stop) {
    // Comes before the address check: without the library no address can be parsed, and the fetch
    // would report insecureAddress instead of network.
    const CurlFunctions* loaded = CurlLibrary::functions();
    if (!loaded) return HttpsFetchError{Error::network};
    const CurlFunctions& curl = *loaded;
    if (!isAllowed(request.url, request)) return HttpsFetchError{Error::insecureAddress};
    startCurlOnce(curl);
    // Set once, before the first hop, so that redirects cannot extend the time-out.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(options_.timeoutSeconds));

    CurlList headers(curl);
    for (const auto& [name, value] : request.headers) {
        if (!headers.append(name + ": " + value)) return HttpsFetchError{Error::network};
    }
    CurlList connectTo(curl);
    for (const auto& entry : options_.connectTo) {
        if (!connectTo.append(entry)) return HttpsFetchError{Error::network};
    }

    const FetchSettings settings{options_, headers, connectTo};
    std::string address = request.url;
    // With maximumRedirects at 5 up to six transfers run; a redirect in the sixth answer ends the
    // fetch as a network error.
    for (int redirects = 0;; ++redirects) {
        auto outcome = transfer(curl, address, settings, deadline, stop);
        if (auto* error = std::get_if<HttpsFetchError>(&outcome)) return *error;
        Hop& hop = std::get<Hop>(outcome);
        if (!hop.location) return std::move(hop.response);
        if (redirects >= options_.maximumRedirects) return HttpsFetchError{Error::network};
        if (!isAllowed(*hop.location, request)) return HttpsFetchError{Error::insecureAddress};
        address = std::move(*hop.location);
    }
}

}  // namespace lumenvale
