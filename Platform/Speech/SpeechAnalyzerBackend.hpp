#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Speech/SpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechAnalyzerAudioFormat.hpp"
#include "Platform/Speech/SpeechAssetInventory.hpp"
#include "Platform/Speech/SpeechTranscriberConfiguration.hpp"

namespace lumenvale {

// The on-device speech service: model assets, analysers and the audio format they take.
class SpeechAnalyzerBackend {
public:
    virtual ~SpeechAnalyzerBackend() = default;

    virtual SpeechAssetInventory& assetInventory() = 0;
    // The format the analyser prefers for this transcriber; absent when it offers none.
    virtual std::optional<SpeechAnalyzerAudioFormat> bestAvailableAudioFormat(
        const SpeechTranscriberConfiguration& configuration) = 0;
    // A new, idle analyser session for one transcriber module.
    virtual std::shared_ptr<SpeechAnalyzer> makeAnalyzer(const SpeechTranscriberConfiguration& configuration) = 0;
    // Runs `then` once no recognition holds a recogniser (at once when none does), on any thread: when work that
    // yields to live recognition, refused as busy, may try again.
    virtual void whenRecogniserFree(std::function<void()> then) { then(); }
    // How many recognisers work that yields to live recognition may hold at once, with no live session listening.
    virtual std::size_t maxYieldingRecognisers() { return 1; }
    // Lets go of the loaded recognisers no recognition holds, kept so the next one starts sooner: the idle
    // program's memory. Blocking (it frees a model's worth); the next recognition loads again.
    virtual void releaseIdleRecognisers() {}
};

}  // namespace lumenvale
