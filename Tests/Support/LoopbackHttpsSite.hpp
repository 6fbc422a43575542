/*
 * Constructing a site issues its certificates into a temporary folder, binds a free port and
 * starts a listening thread, which runs until the destructor stops and joins it. A single
 * catch-all GET handler records each request and then looks its path up in a table, so routes can
 * be added or replaced while the server runs. The test's thread and the server's threads share
 * that table, the request log and the stop flag under one mutex. Paths without a route get a 404.
 */
#pragma once
// A local HTTPS server for tests that stands in for the web: cpp-httplib's TLS server on 127.0.0.1 with routes the
// test scripts, and a certificate for the named hosts signed by a CA made for the test. A fetcher made with caFile()
// and connectTo() reaches it under those host names and nothing else; the internet is never reached.
// The TLS server needs the library's OpenSSL half, which its package turns on for the programs that link it.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale::testing {

class LoopbackHttpsSite {
public:
    // What the server saw of one request.
    struct Seen {
        std::string host;
        std::string path;
        std::string userAgent;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Needs at least one host, since the first one names the certificate. Throws when openssl, the
    // TLS setup or the bind fails.
    explicit LoopbackHttpsSite(std::vector<std::string> hosts) : hosts_(std::move(hosts)) {
        makeCertificates();
        server_ = std::make_unique<httplib::SSLServer>(leafFile().c_str(), leafKeyFile().c_str());
        if (!server_->is_valid()) throw std::runtime_error("the TLS server did not accept its certificate");
        server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Handler handler;
            {
                // The handler is copied out so that it runs without the lock. The slow handler
                // locks mutex_ itself and would deadlock otherwise.
                std::lock_guard lock(mutex_);
                // Recorded before the lookup, so requests that end in a 404 are logged too.
                seen_.push_back({request.get_header_value("Host"), request.path,
                                 request.get_header_value("User-Agent")});
                const auto found = routes_.find(request.path);
                if (found != routes_.end()) handler = found->second;
            }
            if (handler) {
                handler(request, response);
            } else {
                response.status = 404;
                response.set_content("<html>not here</html>", "text/html");
            }
        });
        // Bound before the thread starts, so port_ is final when the constructor returns and can
        // be read without the lock.
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the TLS server could not bind");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    ~LoopbackHttpsSite() {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock, so a slow handler cannot check the flag, miss the change and
            // then sleep through the notification.
            stopping_ = true;
        }
        // Wakes the slow handlers first; otherwise stopping and joining could last as long as
        // their remaining delay.
        released_.notify_all();
        server_->stop();
        thread_.join();
    }
    LoopbackHttpsSite(const LoopbackHttpsSite&) = delete;
    LoopbackHttpsSite& operator=(const LoopbackHttpsSite&) = delete;

    void route(const std::string& path, Handler handler) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(handler);
    }
    void serve(const std::string& path, const std::string& contentType, const std::string& body, int status = 200) {
        // Captures copies, because the handler runs long after the caller's strings may be gone.
        route(path, [=](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content(body, contentType);
        });
    }
    void redirect(const std::string& path, const std::string& location) {
        route(path, [=](const httplib::Request&, httplib::Response& response) { response.set_redirect(location, 302); });
    }
    // Answers only after `seconds` (or when the site goes).
    void serveSlowly(const std::string& path, double seconds, const std::string& body) {
        route(path, [this, seconds, body](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            // The wait releases the mutex while it sleeps, so other requests and seen() are not
            // held up.
            released_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
            response.set_content(body, "audio/mpeg");
        });
    }

    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    int port() const { return port_; }
    std::string caFile() const { return (folder_.path() / "ca.pem").string(); }
    // libcurl connect-to entries that send every host's port 443 here.
    std::vector<std::string> connectTo() const {
        std::vector<std::string> entries;
        for (const auto& host : hosts_) entries.push_back(host + ":443:127.0.0.1:" + std::to_string(port_));
        return entries;
    }

private:
    std::string leafFile() const { return (folder_.path() / "leaf.pem").string(); }
    std::string leafKeyFile() const { return (folder_.path() / "leaf.key").string(); }

    void makeCertificates() {
        const auto dir = folder_.path();
        // The CA comes first, because signing the server's certificate below needs its key.
        run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", (dir / "ca.key").string(), "-out", caFile(), "-days", "2", "-subj", "/CN=Lumenvale Test CA",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        run({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", leafKeyFile(), "-out", (dir / "leaf.csr").string(), "-subj", "/CN=" + hosts_.front()});
        // Hosts a.test and b.test append ",DNS:a.test,DNS:b.test". Clients match the host against
        // this list, so every name has to be in it.
        std::string names = "subjectAltName=IP:127.0.0.1";
        for (const auto& host : hosts_) names += ",DNS:" + host;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // openssl reads it.
        std::ofstream(dir / "leaf.ext") << names << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
        run({"openssl", "x509", "-req", "-in", (dir / "leaf.csr").string(), "-CA", caFile(), "-CAkey",
             (dir / "ca.key").string(), "-CAcreateserial", "-out", leafFile(), "-days", "2", "-extfile",
             (dir / "leaf.ext").string()});
    }

    static void run(const std::vector<std::string>& words) {
        // words[1] is the openssl subcommand, such as "req", so a call needs at least two words.
        if (!runProgram(words)) throw std::runtime_error("openssl failed: " + words[1]);
    }

    // Declared first so that it is destroyed last, after the server that was given its files.
    TemporaryFolder folder_;
    std::vector<std::string> hosts_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    // Guards stopping_, routes_ and seen_. Mutable so that the const seen() can lock it.
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::map<std::string, Handler> routes_;
    std::vector<Seen> seen_;
};

}  // namespace lumenvale::testing
