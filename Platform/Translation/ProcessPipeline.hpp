#pragma once
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumenvale {

// A chain of child processes, each started from an argument vector (never a shell), stdout of one feeding stdin
// of the next. Frames go in on the first stdin and come back from the last stdout, each ended by a terminator
// byte, so one chain serves many requests. A time-out or a stop request kills every child and reaps it.
// Not thread-safe: one caller at a time.
class ProcessPipeline {
public:
    using Stage = std::vector<std::string>;  // program (looked up in PATH) and its arguments

    enum class FailureKind { spawnFailed, timedOut, cancelled, exited };
    struct Failure {
        FailureKind kind;
        std::string detail;
    };

    // environment: the complete environment of every child ("NAME=value").
    static std::variant<std::unique_ptr<ProcessPipeline>, Failure> start(const std::vector<Stage>& stages,
                                                                         const std::vector<std::string>& environment);
    ~ProcessPipeline();
    ProcessPipeline(const ProcessPipeline&) = delete;
    ProcessPipeline& operator=(const ProcessPipeline&) = delete;

    // Writes frame + terminator and reads up to the next terminator. After any failure the chain is dead.
    std::variant<std::string, Failure> exchange(std::string_view frame, char terminator,
                                                std::chrono::steady_clock::time_point deadline, std::stop_token stop);

    bool isUsable() const { return usable_; }
    const std::vector<pid_t>& processIDs() const { return pids_; }

    // The current environment with the locale forced to UTF-8, which the text tools need.
    static std::vector<std::string> utf8Environment();

private:
    ProcessPipeline() = default;
    // Kills every child still running once grace has passed, and reaps them all.
    void terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(0));
    std::string exitDescription();
    void drainErrors();

    std::vector<pid_t> pids_;
    std::vector<Stage> stages_;
    std::vector<int> statuses_;
    int input_ = -1;   // our end of the first stage's stdin
    int output_ = -1;  // our end of the last stage's stdout
    int errors_ = -1;  // stderr of all stages
    std::string readBuffer_;
    std::string errorTail_;
    bool usable_ = true;
};

}  // namespace lumenvale
