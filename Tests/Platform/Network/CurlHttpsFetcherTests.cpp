#include "Platform/Network/CurlHttpsFetcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "Tests/Support/LoopbackHttpsSite.hpp"

namespace lumenvale {
namespace {

using Code = HttpsFetchError::Code;
using testing::LoopbackHttpsSite;

constexpr const char* cambridge = "dictionary.cambridge.org";
constexpr const char* collins = "www.collinsdictionary.com";

class CurlHttpsFetcherTest : public ::testing::Test {
protected:
    CurlHttpsFetcher::Options options() const {
        return {.caFile = site.caFile(), .connectTo = site.connectTo(), .timeoutSeconds = 4};
    }
    static HttpsRequest request(const std::string& url) {
        return {.url = url, .headers = {{"User-Agent", "Mozilla/5.0 Lumenvale"}}, .allowedHosts = {cambridge}};
    }
    static std::string url(const std::string& path) { return std::string("https://") + cambridge + path; }

    LoopbackHttpsSite site{{cambridge, collins}};
};

TEST_F(CurlHttpsFetcherTest, GetsStatusContentTypeAndBodyUnderTheDictionaryHostWithOurUserAgent) {
    site.serve("/media/a.mp3", "audio/mpeg", "ID3 clip bytes");
    site.serve("/missing", "text/html", "<html>gone</html>", 404);
    CurlHttpsFetcher fetcher(options());

    EXPECT_EQ(fetcher.fetch(request(url("/media/a.mp3"))),
              HttpsFetchResult(HttpsResponse{200, "audio/mpeg", "ID3 clip bytes"}));
    EXPECT_EQ(fetcher.fetch(request(url("/missing"))),
              HttpsFetchResult(HttpsResponse{404, "text/html", "<html>gone</html>"}));
    const auto seen = site.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].host, cambridge);
    EXPECT_EQ(seen[0].path, "/media/a.mp3");
    EXPECT_EQ(seen[0].userAgent, "Mozilla/5.0 Lumenvale");
}

TEST_F(CurlHttpsFetcherTest, FollowsRedirectsOnlyToHttpsOnAnAllowedHost) {
    site.serve("/final", "text/plain", "here");
    site.redirect("/same-host", url("/final"));
    site.redirect("/relative", "/final");
    site.redirect("/to-http", std::string("http://") + cambridge + "/final");
    site.redirect("/to-other-host", std::string("https://") + collins + "/final");
    site.redirect("/loop", url("/loop"));
    CurlHttpsFetcher fetcher(options());

    EXPECT_EQ(fetcher.fetch(request(url("/same-host"))), HttpsFetchResult(HttpsResponse{200, "text/plain", "here"}));
    EXPECT_EQ(fetcher.fetch(request(url("/relative"))), HttpsFetchResult(HttpsResponse{200, "text/plain", "here"}));
    EXPECT_EQ(fetcher.fetch(request(url("/to-http"))), HttpsFetchResult(HttpsFetchError{Code::insecureAddress}));
    EXPECT_EQ(fetcher.fetch(request(url("/to-other-host"))),
              HttpsFetchResult(HttpsFetchError{Code::insecureAddress}));
    EXPECT_EQ(fetcher.fetch(request(url("/loop"))), HttpsFetchResult(HttpsFetchError{Code::network}));
    // The refused redirects were never followed.
    for (const auto& seen : site.seen()) EXPECT_NE(seen.host, collins);

    // Neither is a first address that is not https or on a host the request does not allow.
    for (const std::string& address : {std::string("http://") + cambridge + "/final",
                                       std::string("https://") + collins + "/final", std::string("file:///etc/passwd"),
                                       std::string("ftp://") + cambridge + "/final"}) {
        EXPECT_EQ(fetcher.fetch(request(address)), HttpsFetchResult(HttpsFetchError{Code::insecureAddress})) << address;
    }
}

TEST_F(CurlHttpsFetcherTest, RefusesABodyPastTheLimit) {
    auto limited = options();
    limited.maximumBytes = 64 * 1024;
    site.serve("/limit.mp3", "audio/mpeg", std::string(limited.maximumBytes, 'x'));
    site.serve("/over.mp3", "audio/mpeg", std::string(limited.maximumBytes + 1, 'x'));
    CurlHttpsFetcher fetcher(limited);

    const auto atLimit = fetcher.fetch(request(url("/limit.mp3")));
    ASSERT_TRUE(std::holds_alternative<HttpsResponse>(atLimit));
    EXPECT_EQ(std::get<HttpsResponse>(atLimit).body.size(), limited.maximumBytes);
    EXPECT_EQ(fetcher.fetch(request(url("/over.mp3"))), HttpsFetchResult(HttpsFetchError{Code::tooLarge}));
}

TEST_F(CurlHttpsFetcherTest, AServerThatAnswersTooLateTimesOut) {
    auto quick = options();
    quick.timeoutSeconds = 0.3;
    site.serveSlowly("/slow.mp3", 5, "late");
    CurlHttpsFetcher fetcher(quick);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fetcher.fetch(request(url("/slow.mp3"))), HttpsFetchResult(HttpsFetchError{Code::timedOut}));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(CurlHttpsFetcherTest, ACertificateFromAnUnknownAuthorityIsRefused) {
    site.serve("/a.mp3", "audio/mpeg", "clip");
    auto systemStore = options();
    systemStore.caFile.clear();
    CurlHttpsFetcher fetcher(systemStore);
    EXPECT_EQ(fetcher.fetch(request(url("/a.mp3"))), HttpsFetchResult(HttpsFetchError{Code::untrusted}));
}

TEST_F(CurlHttpsFetcherTest, CancellingEndsARunningTransferAtOnce) {
    site.serveSlowly("/slow.mp3", 10, "late");
    auto patient = options();
    patient.timeoutSeconds = 30;
    CurlHttpsFetcher fetcher(patient);
    std::stop_source stop;

    auto result = std::async(std::launch::async, [&] { return fetcher.fetch(request(url("/slow.mp3")), stop.get_token()); });
    // Wait until the request reached the server, so the stop lands mid-transfer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (site.seen().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(site.seen().size(), 1u);
    const auto stopped = std::chrono::steady_clock::now();
    stop.request_stop();
    EXPECT_EQ(result.get(), HttpsFetchResult(HttpsFetchError{Code::cancelled}));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(500));

    // A fetch whose stop was requested before it began makes no request.
    EXPECT_EQ(fetcher.fetch(request(url("/slow.mp3")), stop.get_token()),
              HttpsFetchResult(HttpsFetchError{Code::cancelled}));
    EXPECT_EQ(site.seen().size(), 1u);
}

}  // namespace
}  // namespace lumenvale
