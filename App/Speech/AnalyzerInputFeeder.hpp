#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "App/Speech/AnalyzerAudioConverter.hpp"
#include "App/Speech/AnalyzerInputBatcher.hpp"
#include "App/Speech/AnalyzerSession.hpp"
#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Clock.hpp"
#include "Platform/Speech/AnalyzerInput.hpp"
#include "Platform/Speech/SpeechAnalyzerAudioFormat.hpp"

namespace lumenvale {

// The live transcriber's input: captured buffers of any format and size become batches of about `chunkSeconds`,
// each converted to the session's format and yielded into its input stream while the session that took it is
// still current. Owns the input lock (the batch being filled; one batching decision at a time) and the converter
// lock (one whole conversion at a time); takes the session's lock only for short reads and records, and never
// two of the three together. Batches are fed in the order they became ready, after the input lock is released.
class AnalyzerInputFeeder {
public:
    struct Environment {
        AnalyzerSession& session;
        const Clock& clock;
        RuntimeEventSink runtimeEvent;
        std::string localeIdentifier;  // for the flush event
        double chunkSeconds = 0;
    };

    explicit AnalyzerInputFeeder(Environment environment);

    // From the capture thread. A buffer that arrives while the session takes no input is dropped uncounted.
    void append(const AudioPCMBuffer& buffer);
    // Sends the partly filled batch now (stop and drain, before the session goes).
    void flush(const std::string& reason);
    // Forgets the partly filled batch (a new session).
    void clearBatch();
    // Forgets the converter; the next batch builds a new one.
    void forgetConverter();

private:
    void enqueue(const AudioPCMBuffer& buffer);
    void feed(const AudioPCMBuffer& batch);
    std::optional<AnalyzerInput> convert(const AudioPCMBuffer& batch, const SpeechAnalyzerAudioFormat& format);

    Environment environment_;

    std::mutex inputLock_;
    AnalyzerInputBatcher batcher_;

    std::mutex converterLock_;
    std::unique_ptr<AnalyzerAudioConverter> converter_;  // reused while the capture format stays the same
};

}  // namespace lumenvale
