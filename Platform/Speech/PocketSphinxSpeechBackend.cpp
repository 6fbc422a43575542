/*
 * Connects the speech service interface to pocketsphinx: the model table decides whether a locale
 * is served, and each analyser made here is handed the same decoder pool. The backend holds that
 * pool by reference, so the pool must outlive it.
 */
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"

#include "Platform/Speech/PocketSphinxSpeechAnalyzer.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"

namespace lumenvale {

PocketSphinxSpeechBackend& PocketSphinxSpeechBackend::shared() {
    static PocketSphinxSpeechBackend backend;
    return backend;
}

// Members initialise in declaration order, so modelFolder_ copies the argument before inventory_
// takes it by move; declaring them the other way round would copy a moved-from string.
PocketSphinxSpeechBackend::PocketSphinxSpeechBackend(PocketSphinxDecoderPool& pool, std::string modelFolder)
    : pool_(pool), modelFolder_(modelFolder), inventory_(std::move(modelFolder)) {}

std::optional<SpeechAnalyzerAudioFormat> PocketSphinxSpeechBackend::bestAvailableAudioFormat(
    const SpeechTranscriberConfiguration& configuration) {
    if (!SpeechModelTable::modelFor(configuration.localeIdentifier, modelFolder_)) return std::nullopt;
    return PocketSphinxSpeechAnalyzer::audioFormat();
}

std::shared_ptr<SpeechAnalyzer> PocketSphinxSpeechBackend::makeAnalyzer(
    const SpeechTranscriberConfiguration& configuration) {
    // An unknown locale gets an analyser without a model, whose preparation fails.
    auto model = SpeechModelTable::modelFor(configuration.localeIdentifier, modelFolder_).value_or(SpeechModelFiles{});
    return std::make_shared<PocketSphinxSpeechAnalyzer>(configuration, std::move(model), pool_);
}

}  // namespace lumenvale
