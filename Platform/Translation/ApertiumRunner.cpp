/*
 * Sends text through a running pipeline and keeps that pipeline for the next call. translate and
 * warmUp both build a stream frame and hand it to exchange, which takes an idle pipeline or starts
 * one, waits for the reply and gives the pipeline back on success. The mutex guards only the idle
 * list; it is not held while programs start or answer, so callers do not wait for each other's
 * translations.
 */
#include "Platform/Translation/ApertiumRunner.hpp"

#include "Platform/Translation/ApertiumStreamFormat.hpp"

namespace lumenvale {

ApertiumRunner::ApertiumRunner(std::vector<ProcessPipeline::Stage> stages, std::chrono::milliseconds timeout,
                               size_t idleLimit)
    : stages_(std::move(stages)),
      environment_(ProcessPipeline::utf8Environment()),
      timeout_(timeout),
      idleLimit_(idleLimit) {}

std::variant<std::string, ApertiumRunner::Failure> ApertiumRunner::translate(std::string_view text,
                                                                             std::stop_token stop) {
    auto result = exchange(ApertiumStreamFormat::deformat(text), stop);
    if (auto* stream = std::get_if<std::string>(&result)) return ApertiumStreamFormat::reformat(*stream);
    return result;
}

std::optional<ApertiumRunner::Failure> ApertiumRunner::warmUp(std::stop_token stop) {
    {
        // The lock ends with this block because exchange locks the same mutex again, and a
        // std::mutex held by this thread must not be locked twice.
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) return std::nullopt;
    }
    // Empty text still becomes the frame ".[]", so the programs have something to answer.
    auto result = exchange(ApertiumStreamFormat::deformat(""), stop);
    if (auto* failure = std::get_if<Failure>(&result)) return *failure;
    return std::nullopt;
}

std::variant<std::string, ApertiumRunner::Failure> ApertiumRunner::exchange(std::string_view stream,
                                                                            std::stop_token stop) {
    // One deadline covers both attempts, so a retry does not extend the caller's wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    // A kept pipeline may have died while idle; one fresh start is tried before giving up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto pipeline = takeIdle();
        const bool reused = pipeline != nullptr;
        if (!pipeline) {
            auto started = ProcessPipeline::start(stages_, environment_);
            if (auto* failure = std::get_if<ProcessPipeline::Failure>(&started)) {
                return Failure{failure->kind, failure->detail};
            }
            pipeline = std::move(std::get<std::unique_ptr<ProcessPipeline>>(started));
        }
        // deformat removes NUL bytes from the text, so the '\0' passed here cannot also occur
        // inside the frame.
        auto reply = pipeline->exchange(stream, '\0', deadline, stop);
        if (auto* text = std::get_if<std::string>(&reply)) {
            // Only a pipeline that has replied goes back. After a timeout or stop, a late answer
            // could otherwise be taken for the reply to the next text.
            giveBack(std::move(pipeline));
            return std::move(*text);
        }
        const auto failure = std::get<ProcessPipeline::Failure>(reply);
        // Only an exit of a kept pipeline is retried; a fresh one that exits, or any other
        // failure, is reported at once.
        if (reused && failure.kind == ProcessPipeline::FailureKind::exited) continue;
        return Failure{failure.kind, failure.detail};
    }
    // Reached when both attempts drew kept pipelines and both had exited.
    return Failure{ProcessPipeline::FailureKind::exited, "the pipeline kept ending"};
}

std::unique_ptr<ProcessPipeline> ApertiumRunner::takeIdle() {
    std::lock_guard lock(mutex_);
    while (!idle_.empty()) {
        auto pipeline = std::move(idle_.back());
        idle_.pop_back();
        // A pipeline that is no longer usable is dropped here and the next most recent one is
        // tried.
        if (pipeline->isUsable()) return pipeline;
    }
    return nullptr;
}

void ApertiumRunner::giveBack(std::unique_ptr<ProcessPipeline> pipeline) {
    // Declared before the lock's block so that it is destroyed after the mutex is released.
    std::unique_ptr<ProcessPipeline> surplus;
    {
        std::lock_guard lock(mutex_);
        if (idle_.size() < idleLimit_) {
            idle_.push_back(std::move(pipeline));
            return;
        }
        surplus = std::move(pipeline);
    }
    // Killing and reaping happens outside the lock.
}

size_t ApertiumRunner::idleCount() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

}  // namespace lumenvale
