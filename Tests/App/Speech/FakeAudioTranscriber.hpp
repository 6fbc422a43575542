/*
 * Stands in for a speech recogniser in pipeline tests and turns control calls into lines of text
 * such as "engine1.stop". The lines go to a journal that several fakes can share, so a test can
 * check the order of calls across recognisers, while audio buffers are only counted per instance.
 * A test drives results by invoking the inherited callbacks itself.
 */
#pragma once
#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/Caption/AudioTranscriber.hpp"

namespace lumenvale::testing {

// A recogniser driven by the test: records every call into a journal shared with its siblings, can fail its
// start, and emits events and errors on demand.
class FakeAudioTranscriber final : public AudioTranscriber {
public:
    struct Journal {
        void add(std::string entry) {
            std::lock_guard lock(mutex);
            entries.push_back(std::move(entry));
        }
        std::vector<std::string> snapshot() const {
            std::lock_guard lock(mutex);
            return entries;
        }
        mutable std::mutex mutex;
        std::vector<std::string> entries;
    };

    FakeAudioTranscriber(std::string name, std::shared_ptr<Journal> journal)
        : name(std::move(name)), journal_(std::move(journal)) {}

    Task<void> start(std::string localeIdentifier) override {
        journal_->add(name + ".start(" + localeIdentifier + ")");
        // The call is journalled first, so a failed start still leaves its entry. The exception
        // travels through the task, not out of the call itself.
        if (startError) std::rethrow_exception(startError);
        co_return;
    }
    void append(const AudioPCMBuffer& buffer) override {
        std::lock_guard lock(mutex_);
        // Buffers stay out of the journal, so they cannot disturb checks on its last entry.
        appendedFrames_.push_back(buffer.frameLength());
    }
    void stop() override { journal_->add(name + ".stop"); }
    Task<void> finishDrainingAndStop() override {
        journal_->add(name + ".drain");
        co_return;
    }
    void requestFinalization(std::string reason) override { journal_->add(name + ".finalize(" + reason + ")"); }
    void reset() override { journal_->add(name + ".reset"); }
    std::map<std::string, double> perfStats() const override { return stats; }

    std::size_t appendedCount() const {
        std::lock_guard lock(mutex_);
        return appendedFrames_.size();
    }

    const std::string name;
    std::exception_ptr startError;
    std::map<std::string, double> stats;

private:
    std::shared_ptr<Journal> journal_;
    mutable std::mutex mutex_;
    std::vector<std::size_t> appendedFrames_;
};

}  // namespace lumenvale::testing
