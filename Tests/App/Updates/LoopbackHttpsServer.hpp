/*
 * Gives tests a real HTTPS server on the loopback address by running the openssl command line
 * tool. The constructor makes a key and certificate, starts the server on a port chosen by the
 * kernel, and returns only once the log shows which port that is, so url() can be used straight
 * away. Everything lives in one temporary folder, with the served files in a subfolder that is the
 * server's working directory. The destructor ends the process and reaps it.
 */
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Support/TemporaryFolder.hpp"

extern char** environ;

namespace lumenvale {

// `openssl s_server -WWW` on 127.0.0.1 with a self-signed certificate made for the test: it serves the files
// written with serve() until the object goes. caFile() is the certificate, the one thing that makes it trusted.
class LoopbackHttpsServer {
public:
    LoopbackHttpsServer() {
        // Clients match an IP address in a URL against the subjectAltName, so the address has to
        // be there as well as in the subject. -nodes leaves the key unencrypted, so the server
        // starts without asking for a passphrase.
        run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key(), "-out", caFile(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
             "subjectAltName=IP:127.0.0.1"});
        std::filesystem::create_directory(folder_.path() / "www");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // -WWW resolves requested names against the working directory. Only the child changes
        // directory; the test process stays where it is.
        posix_spawn_file_actions_addchdir_np(&actions, (folder_.path() / "www").c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The actions run in the order they were added: stdout must already point to the log when
        // stderr is made a copy of it.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // Port 0 lets the kernel choose, so servers running side by side do not collide. The real
        // port is read from the ACCEPT line in the log.
        std::vector<std::string> words{"openssl", "s_server", "-WWW", "-accept", "127.0.0.1:0", "-cert", caFile(),
                                       "-key", key()};
        const auto argv = arguments(words);
        const int spawned = posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("cannot start openssl s_server");
        const std::regex accept("ACCEPT 127\\.0\\.0\\.1:([0-9]+)");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::smatch match;
        // The match keeps iterators into this string, so it has to stay unchanged until the port
        // has been read below.
        std::string output;
        while (true) {
            output = TemporaryFolder::readAll(log());
            if (std::regex_search(output, match, accept)) break;
            if (std::chrono::steady_clock::now() > deadline) {
                // A destructor does not run for an object whose constructor throws, so the child
                // has to be ended here.
                stop();
                throw std::runtime_error("s_server did not start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        port_ = std::stoi(match[1].str());
    }
    ~LoopbackHttpsServer() { stop(); }
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    void serve(const std::string& name, const std::string& bytes) const {
        TemporaryFolder::writeAll(folder_.path() / "www" / name, bytes);
    }
    std::string url(const std::string& name) const { return "https://127.0.0.1:" + std::to_string(port_) + "/" + name; }
    int port() const { return port_; }
    std::string caFile() const { return (folder_.path() / "cert.pem").string(); }

private:
    // Needs a started child in pid_: kill() with 0 would signal the test's own process group.
    // Waiting afterwards leaves no zombie and makes sure that the server is gone before its folder
    // is.
    void stop() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::string key() const { return (folder_.path() / "key.pem").string(); }
    std::string log() const { return (folder_.path() / "server.log").string(); }

    // Points into `words`, which must outlive the result.
    static std::vector<char*> arguments(std::vector<std::string>& words) {
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        // posix_spawnp finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        return argv;
    }
    // Runs a program to its end and throws unless it exits with 0. The words are taken by value,
    // so the argument pointers refer to a copy that lives as long as the call.
    static void run(std::vector<std::string> words) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const auto argv = arguments(words);
        pid_t pid = 0;
        int status = 0;
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The order matters: waitpid is reached only if the spawn worked, and the status is read
        // only if waitpid returned this child.
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw std::runtime_error("openssl failed: " + words[1]);
        }
    }

    // Declared first and so destroyed last.
    TemporaryFolder folder_;
    pid_t pid_ = 0;
    int port_ = 0;
};

}  // namespace lumenvale
