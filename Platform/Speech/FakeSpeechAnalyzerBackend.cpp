/*
 * Builds one scripted analyser per request and keeps a shared reference to it, so a test can still
 * reach it through analyzers() after the caller lets go. One mutex guards the format, the hook and
 * the list.
 */
#include "Platform/Speech/FakeSpeechAnalyzerBackend.hpp"

namespace lumenvale {

void FakeSpeechAnalyzerBackend::setAudioFormat(std::optional<SpeechAnalyzerAudioFormat> format) {
    std::lock_guard lock(mutex_);
    format_ = format;
}

void FakeSpeechAnalyzerBackend::setConfigure(Configure configure) {
    std::lock_guard lock(mutex_);
    configure_ = std::move(configure);
}

std::vector<std::shared_ptr<FakeSpeechAnalyzer>> FakeSpeechAnalyzerBackend::analyzers() const {
    std::lock_guard lock(mutex_);
    return analyzers_;
}

std::optional<SpeechAnalyzerAudioFormat> FakeSpeechAnalyzerBackend::bestAvailableAudioFormat(
    const SpeechTranscriberConfiguration&) {
    std::lock_guard lock(mutex_);
    return format_;
}

std::shared_ptr<SpeechAnalyzer> FakeSpeechAnalyzerBackend::makeAnalyzer(
    const SpeechTranscriberConfiguration& configuration) {
    auto analyzer = std::make_shared<FakeSpeechAnalyzer>(configuration);
    Configure configure;
    {
        std::lock_guard lock(mutex_);
        configure = configure_;
        analyzers_.push_back(analyzer);
    }
    // Called on a copy with the mutex released, so the hook may itself call this backend without
    // deadlock; by then analyzers() already lists the new analyser.
    if (configure) configure(*analyzer);
    return analyzer;
}

}  // namespace lumenvale
