#include "Platform/Network/CachingHttpsFetcher.hpp"

#include <gtest/gtest.h>

#include "Platform/Network/FakeHttpsFetcher.hpp"

namespace lumenvale {
namespace {

HttpsRequest get(const std::string& url) { return {.url = url, .headers = {{"User-Agent", "Mozilla/5.0 Lumenvale"}}}; }

TEST(CachingHttpsFetcherTests, AnswersASuccessFromMemoryWhateverItsAgeAndFetchesEverythingElseAgain) {
    FakeHttpsFetcher inner;
    inner.answer("https://h/a.mp3", "audio/mpeg", "clip");
    inner.answer("https://h/empty.mp3", "audio/mpeg", "");
    inner.answer("https://h/error", HttpsFetchError{HttpsFetchError::Code::timedOut});
    CachingHttpsFetcher cache(inner, {});

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cache.fetch(get("https://h/a.mp3")), HttpsFetchResult(HttpsResponse{200, "audio/mpeg", "clip"}));
        EXPECT_EQ(cache.fetch(get("https://h/missing")), HttpsFetchResult(HttpsResponse{404, "text/html", ""}));
        cache.fetch(get("https://h/empty.mp3"));
        cache.fetch(get("https://h/error"));
    }
    EXPECT_EQ(inner.requestedURLs(),
              (std::vector<std::string>{"https://h/a.mp3", "https://h/missing", "https://h/empty.mp3", "https://h/error",
                                        "https://h/missing", "https://h/empty.mp3", "https://h/error",
                                        "https://h/missing", "https://h/empty.mp3", "https://h/error"}));

    // Other headers are another request.
    cache.fetch({.url = "https://h/a.mp3"});
    EXPECT_EQ(inner.requestedURLs().back(), "https://h/a.mp3");
}

TEST(CachingHttpsFetcherTests, DropsTheLeastRecentlyUsedPastEitherLimit) {
    FakeHttpsFetcher inner;
    for (const char* name : {"a", "b", "c", "big"}) {
        inner.answer(std::string("https://h/") + name, "audio/mpeg", name == std::string("big") ? std::string(11, 'x') : "1234");
    }
    CachingHttpsFetcher cache(inner, {.maximumEntries = 2, .maximumBytes = 10});
    const auto fetches = [&](const char* name) {
        const std::size_t before = inner.requests().size();
        cache.fetch(get(std::string("https://h/") + name));
        return inner.requests().size() - before;
    };

    EXPECT_EQ(fetches("a"), 1u);
    EXPECT_EQ(fetches("b"), 1u);
    EXPECT_EQ(fetches("a"), 0u);  // a is now the most recent
    EXPECT_EQ(fetches("c"), 1u);  // two entries at most: b goes
    EXPECT_EQ(fetches("a"), 0u);
    EXPECT_EQ(fetches("b"), 1u);
    EXPECT_EQ(fetches("big"), 1u);  // larger than the byte limit: never kept, nothing dropped for it
    EXPECT_EQ(fetches("big"), 1u);
    EXPECT_EQ(fetches("b"), 0u);
}

TEST(CachingHttpsFetcherTests, ACancelledFetchNeitherAsksNorAnswersFromMemory) {
    FakeHttpsFetcher inner;
    inner.answer("https://h/a.mp3", "audio/mpeg", "clip");
    CachingHttpsFetcher cache(inner, {});
    cache.fetch(get("https://h/a.mp3"));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(cache.fetch(get("https://h/a.mp3"), stop.get_token()),
              HttpsFetchResult(HttpsFetchError{HttpsFetchError::Code::cancelled}));
    EXPECT_EQ(inner.requests().size(), 1u);
}

}  // namespace
}  // namespace lumenvale
