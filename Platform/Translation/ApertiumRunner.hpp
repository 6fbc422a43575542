#pragma once
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Translation/ProcessPipeline.hpp"

namespace lumenvale {

// Translates plain text through one apertium mode. Starting the mode's programs costs far more than a sentence,
// so finished pipelines are kept and reused; concurrent callers each get their own. Thread-safe, and blocking:
// call it from a worker, never from the main executor.
class ApertiumRunner {
public:
    struct Failure {
        ProcessPipeline::FailureKind kind;
        std::string detail;
    };

    ApertiumRunner(std::vector<ProcessPipeline::Stage> stages, std::chrono::milliseconds timeout, size_t idleLimit = 2);

    std::variant<std::string, Failure> translate(std::string_view text, std::stop_token stop = {});
    // Starts a pipeline and waits until it answers, so the next translation finds it loaded.
    std::optional<Failure> warmUp(std::stop_token stop = {});

    size_t idleCount() const;

private:
    std::variant<std::string, Failure> exchange(std::string_view stream, std::stop_token stop);
    std::unique_ptr<ProcessPipeline> takeIdle();
    void giveBack(std::unique_ptr<ProcessPipeline> pipeline);

    const std::vector<ProcessPipeline::Stage> stages_;
    const std::vector<std::string> environment_;
    const std::chrono::milliseconds timeout_;
    const size_t idleLimit_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<ProcessPipeline>> idle_;
};

}  // namespace lumenvale
