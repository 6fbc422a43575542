#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "App/Services/SpeechAnalyzer/SpeechAnalyzerAssetStatus.hpp"
#include "Core/Runtime/Executor.hpp"
#include "Core/Runtime/Published.hpp"
#include "Core/Runtime/Task.hpp"
#include "Core/Runtime/TaskHandle.hpp"

namespace lumenvale {

// Per-locale status of the speech models and the preparation running for each locale. Main executor only.
class SpeechAnalyzerAssetStore {
public:
    // Makes sure a locale's model is installed, or throws (SpeechAnalyzerTranscriber::installAssetsIfNeeded).
    using Installer = std::function<Task<void>(std::string localeIdentifier, std::string reason)>;

    SpeechAnalyzerAssetStore(Executor& mainExecutor, Installer installer);
    // Cancels the preparations still running.
    ~SpeechAnalyzerAssetStore();
    SpeechAnalyzerAssetStore(const SpeechAnalyzerAssetStore&) = delete;
    SpeechAnalyzerAssetStore& operator=(const SpeechAnalyzerAssetStore&) = delete;

    // The process-wide store; createShared must have run first.
    static SpeechAnalyzerAssetStore& shared();
    static SpeechAnalyzerAssetStore& createShared(Executor& mainExecutor, Installer installer);

    Published<std::map<std::string, SpeechAnalyzerAssetStatus>>& statuses() { return statuses_; }
    std::optional<SpeechAnalyzerAssetStatus> status(const std::string& localeIdentifier) const;

    // Starts a preparation unless the locale is installed or one is under way; returns at once.
    void preheat(const std::string& localeIdentifier);
    // Starts a preparation, replacing any running one; returns at once.
    void prepare(const std::string& localeIdentifier);

private:
    void record(const std::string& localeIdentifier, SpeechAnalyzerAssetStatus status);
    static Task<void> preparation(SpeechAnalyzerAssetStore* store, std::weak_ptr<int> alive, Installer installer,
                                  std::string localeIdentifier);

    Executor& mainExecutor_;
    Installer installer_;
    Published<std::map<std::string, SpeechAnalyzerAssetStatus>> statuses_;
    std::map<std::string, TaskHandle<void>> tasks_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // a finishing preparation records only while it lives
};

}  // namespace lumenvale
