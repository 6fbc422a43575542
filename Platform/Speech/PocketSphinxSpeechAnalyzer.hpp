#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/SpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechModelFiles.hpp"
#include "Platform/Speech/SpeechTranscriberConfiguration.hpp"

namespace lumenvale {

// The on-device analyser over pocketsphinx. Input is 16 kHz mono 16-bit audio. After each input batch the current
// hypothesis becomes a volatile result; the decoder's voice-activity detection ends an utterance, which becomes a
// final result, as do finalisation and finishing. Word runs carry their audio time range (from the decoder's
// stream-wide frames) and, on finals, the word's posterior as confidence. All decoding runs on the analyser's own
// thread.
class PocketSphinxSpeechAnalyzer final : public SpeechAnalyzer {
public:
    static constexpr double sampleRate = 16000;

    PocketSphinxSpeechAnalyzer(SpeechTranscriberConfiguration configuration, SpeechModelFiles model,
                               PocketSphinxDecoderPool& pool = PocketSphinxDecoderPool::shared());
    ~PocketSphinxSpeechAnalyzer() override;

    static SpeechAnalyzerAudioFormat audioFormat() { return {sampleRate, 1}; }

    std::shared_ptr<SpeechResultStream> results() override { return results_; }
    void prepareToAnalyze(std::optional<SpeechAnalyzerAudioFormat> format, Completion done) override;
    void start(std::shared_ptr<AnalyzerInputStream> input, Completion done) override;
    void finalize(double audioTime, Completion done) override;
    void cancelAnalysis(double audioTime, std::function<void()> done) override;
    void finalizeAndFinishThroughEndOfInput(Completion done) override;
    void cancelAndFinishNow(std::function<void()> done) override;

private:
    struct Command;
    struct Mailbox;
    struct Decoding;

    void post(Command command);
    void run();

    SpeechTranscriberConfiguration configuration_;
    SpeechModelFiles model_;
    PocketSphinxDecoderPool& pool_;
    std::shared_ptr<SpeechResultStream> results_ = std::make_shared<SpeechResultStream>();
    std::shared_ptr<Mailbox> mailbox_;
    std::thread worker_;
};

}  // namespace lumenvale
