#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Speech/FakeSpeechAnalyzer.hpp"
#include "Platform/Speech/FakeSpeechAssetInventory.hpp"
#include "Platform/Speech/SpeechAnalyzerBackend.hpp"

namespace lumenvale {

// A speech service for tests: hands out fake analysers, scripted by a hook, and remembers them.
class FakeSpeechAnalyzerBackend final : public SpeechAnalyzerBackend {
public:
    using Configure = std::function<void(FakeSpeechAnalyzer&)>;

    FakeSpeechAssetInventory& fakeInventory() { return inventory_; }
    void setAudioFormat(std::optional<SpeechAnalyzerAudioFormat> format);
    // Runs on every new analyser before it is handed out.
    void setConfigure(Configure configure);
    std::vector<std::shared_ptr<FakeSpeechAnalyzer>> analyzers() const;

    SpeechAssetInventory& assetInventory() override { return inventory_; }
    std::optional<SpeechAnalyzerAudioFormat> bestAvailableAudioFormat(
        const SpeechTranscriberConfiguration& configuration) override;
    std::shared_ptr<SpeechAnalyzer> makeAnalyzer(const SpeechTranscriberConfiguration& configuration) override;

private:
    FakeSpeechAssetInventory inventory_;
    mutable std::mutex mutex_;
    std::optional<SpeechAnalyzerAudioFormat> format_ = SpeechAnalyzerAudioFormat{16000, 1};
    Configure configure_;
    std::vector<std::shared_ptr<FakeSpeechAnalyzer>> analyzers_;
};

}  // namespace lumenvale
