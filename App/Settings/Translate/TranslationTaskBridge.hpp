#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Settings/Translate/TranslationTestRequest.hpp"
#include "App/Settings/Translate/TranslationTestState.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Platform/Translation/TranslationPlatform.hpp"
#include "Platform/Translation/TranslationSession.hpp"

namespace lumenvale {

class AppSettings;
class SettingsLiveSession;

// The translation test's second stage: takes the request the pane handed over, gets a session of the device
// translator for its pair, prepares the pair's resources, translates the sentence and writes the outcome into the
// pane's state. Runs are told apart by request id, not cancelled: after every await a run writes only while its
// request is still the handed-over one, and never once the bridge is gone. Main executor only.
class TranslationTaskBridge {
public:
    struct Environment {
        AppSettings& settings;
        SettingsLiveSession& live;
        Executor& mainExecutor;
        std::shared_ptr<TranslationPlatform> platform;
    };

    // The pair the platform hands sessions for. Every change of `generation` asks for a new session, so an
    // unchanged pair runs again.
    struct Configuration {
        std::optional<std::string> source;  // platform identifiers ("en-US")
        std::optional<std::string> target;
        std::uint64_t generation = 0;

        void invalidate() { ++generation; }
    };

    // `state` and `changed` are the pane's: `changed` runs after each group of writes.
    TranslationTaskBridge(Environment environment, TranslationTestState& state, std::function<void()> changed);
    ~TranslationTaskBridge();
    TranslationTaskBridge(const TranslationTaskBridge&) = delete;
    TranslationTaskBridge& operator=(const TranslationTaskBridge&) = delete;

    // None clears the configuration; a request configures its pair and starts a run for whatever request is
    // handed over when the run begins.
    void configure(const std::optional<TranslationTestRequest>& request);
    const std::optional<Configuration>& configuration() const { return configuration_; }

    // The stage for one request on a session of its pair.
    Task<void> run(std::shared_ptr<TranslationSession> session, TranslationTestRequest request);
    // The failure text for a thrown error: the platform's description, or the resources message for "Unable to
    // Translate".
    static std::string errorMessage(const std::exception_ptr& error, const TranslationTestRequest& request);
    // After a success: the live session retries its unfinished translations when the on-device back end is chosen
    // and the tested target is still the selected one.
    void retryLiveTranslationsIfCurrent(const TranslationTestRequest& request);

private:
    bool isCurrent(const TranslationTestRequest& request) const;
    void fail(const std::exception_ptr& error, const TranslationTestRequest& request);
    void startTranslationTask();

    Environment environment_;
    TranslationTestState& state_;
    std::function<void()> changed_;
    std::optional<Configuration> configuration_;
    std::vector<TaskHandle<void>> runs_;
    WeakTokenOwner liveness_;
};

}  // namespace lumenvale
