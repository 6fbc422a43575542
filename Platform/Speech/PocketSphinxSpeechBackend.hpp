#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Platform/Speech/PocketSphinxAssetInventory.hpp"
#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/SpeechAnalyzerBackend.hpp"

namespace lumenvale {

// The on-device speech service of Linux: pocketsphinx with the models of SpeechModelTable, found in one model folder
// (Debian's unless given).
class PocketSphinxSpeechBackend final : public SpeechAnalyzerBackend {
public:
    static PocketSphinxSpeechBackend& shared();

    explicit PocketSphinxSpeechBackend(PocketSphinxDecoderPool& pool = PocketSphinxDecoderPool::shared(),
                                       std::string modelFolder = std::string(SpeechModelTable::debianModelFolder));

    SpeechAssetInventory& assetInventory() override { return inventory_; }
    // 16 kHz mono for every locale the table serves; nothing for the others.
    std::optional<SpeechAnalyzerAudioFormat> bestAvailableAudioFormat(
        const SpeechTranscriberConfiguration& configuration) override;
    std::shared_ptr<SpeechAnalyzer> makeAnalyzer(const SpeechTranscriberConfiguration& configuration) override;
    void whenRecogniserFree(std::function<void()> then) override { pool_.whenFree(std::move(then)); }
    std::size_t maxYieldingRecognisers() override { return pool_.backgroundLimits().alone; }
    void releaseIdleRecognisers() override { pool_.releaseIdle(); }

private:
    PocketSphinxDecoderPool& pool_;
    std::string modelFolder_;
    PocketSphinxAssetInventory inventory_;
};

}  // namespace lumenvale
