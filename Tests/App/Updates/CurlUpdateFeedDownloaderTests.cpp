/*
 * Checks the downloader's limits: the size of a body, the time it waits, and the addresses it
 * accepts. The size test fetches from a real HTTPS server on the loopback address, the timeout
 * test from a bare socket that never replies, and the address test expects to be turned away. A
 * download returns either the body or an UpdateError, and the tests compare that whole variant.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <variant>

#include "App/Updates/CurlUpdateFeedDownloader.hpp"
#include "Tests/App/Updates/LoopbackHttpsServer.hpp"

namespace lumenvale {
namespace {

TEST(CurlUpdateFeedDownloaderTests, TakesABodyUpToTheLimitAndRefusesOneByteMore) {
    LoopbackHttpsServer server;
    // 1024 * 1024 is 1,048,576 bytes, which must still pass; the second file, at 1,048,577, must
    // not.
    const std::string limit(1024 * 1024, 'x');
    server.serve("limit.xml", limit);
    server.serve("over.xml", limit + "x");
    // The server's certificate is self-signed, so the downloader has to be told to accept it as an
    // authority.
    CurlUpdateFeedDownloader downloader({server.caFile()});

    const auto body = downloader.download(server.url("limit.xml"));
    ASSERT_TRUE(std::holds_alternative<std::string>(body));
    EXPECT_EQ(std::get<std::string>(body), limit);
    EXPECT_EQ(downloader.download(server.url("over.xml")), (std::variant<std::string, UpdateError>(
                                                               UpdateError{UpdateError::Code::tooLarge})));
}

TEST(CurlUpdateFeedDownloaderTests, GivesUpOnAServerThatNeverAnswers) {
    // Accepts connections (the kernel completes them) but never speaks TLS.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, so the kernel picks a free one; getsockname below reads it back for the
    // URL.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/appcast.xml";

    CurlUpdateFeedDownloader downloader({.timeoutSeconds = 0.5});
    const auto started = std::chrono::steady_clock::now();
    const auto result = downloader.download(url);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Closed only after the download: without the listener the connection would be refused at
    // once, and the timeout would not be tested.
    close(listener);
    EXPECT_EQ(result, (std::variant<std::string, UpdateError>(UpdateError{UpdateError::Code::network})));
    // The lower bound, a little under the 0.5 seconds allowed, shows that the downloader really
    // waited and did not fail early. The upper one is wide to leave room for a slow machine.
    EXPECT_GE(elapsed, std::chrono::milliseconds(450));
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST(CurlUpdateFeedDownloaderTests, FetchesOnlyHttpsAddresses) {
    EXPECT_TRUE(CurlUpdateFeedDownloader::isHttps("https://example.test/a.xml"));
    EXPECT_TRUE(CurlUpdateFeedDownloader::isHttps("HTTPS://example.test/a.xml"));
    // Near misses are included: a single slash, no host after the scheme, and a leading space.
    // Only the letter case of the scheme is forgiven, as the line above shows.
    for (const char* url : {"http://example.test/a.xml", "file:///etc/passwd", "https:/example.test", "https://",
                            "ftp://example.test/a.xml", " https://example.test/a.xml", ""}) {
        EXPECT_FALSE(CurlUpdateFeedDownloader::isHttps(url)) << url;
        CurlUpdateFeedDownloader downloader({});
        EXPECT_EQ(downloader.download(url),
                  (std::variant<std::string, UpdateError>(UpdateError{UpdateError::Code::insecureAddress})))
            << url;
    }
}

}  // namespace
}  // namespace lumenvale
