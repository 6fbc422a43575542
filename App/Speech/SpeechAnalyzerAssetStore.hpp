#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "App/Speech/SpeechAnalyzerAssetStatus.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Events/WeakToken.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"

namespace lumenvale {

// Per-locale status of the speech models and the preparation running for each locale. Main executor only (checked
// in debug builds).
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

    const Published<std::map<std::string, SpeechAnalyzerAssetStatus>, SpeechAnalyzerAssetStore>& statuses() const {
        return statuses_;
    }
    std::optional<SpeechAnalyzerAssetStatus> status(const std::string& localeIdentifier) const;

    // Starts a preparation unless the locale is installed or one is under way; returns at once.
    void preheat(const std::string& localeIdentifier);
    // Starts a preparation, replacing any running one; returns at once.
    void prepare(const std::string& localeIdentifier);

    // The executor the store lives on; its clients live there too.
    Executor& mainExecutor() const { return mainExecutor_; }

private:
    void record(const std::string& localeIdentifier, SpeechAnalyzerAssetStatus status);
    static Task<void> preparation(SpeechAnalyzerAssetStore* store, WeakToken alive, Installer installer,
                                  std::string localeIdentifier);

    Executor& mainExecutor_;
    SequenceChecker sequence_{mainExecutor_};
    Installer installer_;
    Published<std::map<std::string, SpeechAnalyzerAssetStatus>, SpeechAnalyzerAssetStore> statuses_;
    std::map<std::string, TaskHandle<void>> tasks_;
    WeakTokenOwner liveness_;  // a finishing preparation records only while the store lives
};

}  // namespace lumenvale
