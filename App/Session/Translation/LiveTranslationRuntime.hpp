#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "App/Session/Translation/TranslationLanguagePreparationResult.hpp"
#include "App/Session/Translation/TranslationLanguagePreparationStartResult.hpp"
#include "App/Translation/Translator.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Runtime/Uuid.hpp"
#include "Core/Translation/CommittedTranslationHealthState.hpp"

namespace lumenvale {

// The moving parts of live translation: the translator, the one committed task, the one preview task, the one
// language preparation and the committed health of the current pair. Every task carries a fresh identifier and
// clears the runtime's fields only while that identifier is still current, so a superseded task's late finish
// changes nothing. Lives on the main executor; its destructor cancels its tasks.
class LiveTranslationRuntime {
public:
    using Operation = std::function<Task<void>()>;

    struct Environment {
        Executor& main;
        TimerService& timers;
        const Clock& clock;
        RuntimeEventSink runtimeEvent;
        // Makes the live translator when a user needs one and none is cached (production: the platform translator
        // on the main executor).
        std::function<std::shared_ptr<Translator>()> makeTranslator;
    };

    explicit LiveTranslationRuntime(Environment environment, std::shared_ptr<Translator> cachedTranslator = nullptr);
    ~LiveTranslationRuntime();
    LiveTranslationRuntime(const LiveTranslationRuntime&) = delete;
    LiveTranslationRuntime& operator=(const LiveTranslationRuntime&) = delete;

    // The cached translator, made through the factory first when there is none.
    std::shared_ptr<Translator> translator();

    // Committed work always pre-empts preview work. Starts `operation` only when no committed task runs: the
    // running one is a queue loop that picks up new units by itself. `onFinished` runs on the main executor once the
    // task has ended by itself and is no longer the runtime's (not after a cancellation).
    void startCommittedTask(Operation operation, std::function<void()> onFinished = {});
    void cancelCommittedTask();
    bool hasCommittedTask() const { return committedTask_.isValid(); }
    const std::optional<Uuid>& committedRequestID() const { return committedRequestID_; }

    Uuid beginGhostRequest(std::string source, std::string target);
    void startGhostTask(const Uuid& requestID, Operation operation);
    bool isCurrentGhostRequest(const Uuid& requestID, std::string_view source, std::string_view target) const;
    void cancelGhostTask();
    // Forgets the preview's text when it is, once normalised, the given text (whatever the target).
    bool clearGhostSourceIfMatches(std::string_view source);
    bool hasGhostTask() const { return ghostTask_.isValid(); }
    const std::optional<Uuid>& ghostRequestID() const { return ghostRequestID_; }
    const std::string& ghostSource() const { return ghostSource_; }
    const std::string& ghostTarget() const { return ghostTarget_; }

    // `onFinished` runs on the main executor, only for a preparation that was still current when it ended.
    TranslationLanguagePreparationStartResult startLanguagePreparation(
        const std::string& source, const std::string& target, std::shared_ptr<Translator> translator,
        const std::string& reason, std::function<void(const TranslationLanguagePreparationResult&)> onFinished);
    bool isPreparingLanguages(const std::string& source, const std::string& target) const;
    void cancelLanguagePreparation();
    // One preparation of a pair: up to 5 attempts 1 s apart; `cancelled` as soon as the running task is cancelled.
    static Task<TranslationLanguagePreparationResult> prepareLanguagePair(std::string source, std::string target,
                                                                          std::shared_ptr<Translator> translator,
                                                                          TimerService& timers);
    const std::optional<std::string>& languagePreparationKey() const { return languagePreparationKey_; }

    // Drops and prepares the pair again through the translator; throws what the translator threw, or a backend
    // failure when there is no translator (then nothing changes).
    Task<void> rebuildCommittedLanguagePair(std::string source, std::string target);
    // Resets the committed health when the pair differs from the one it describes.
    void selectCommittedHealthPair(const std::string& source, const std::string& target);

    std::shared_ptr<Translator> cachedTranslator;
    std::set<std::string> preparedLanguagePairKeys;
    std::optional<std::string> committedHealthPairKey;
    CommittedTranslationHealthState committedHealth;
    bool hasCommittedLanguageResourceFailures = false;
    int committedSessionGeneration = 0;

    Executor& mainExecutor() const { return environment_.main; }
    TimerService& timers() const { return environment_.timers; }
    const Clock& clock() const { return environment_.clock; }
    const RuntimeEventSink& runtimeEvent() const { return environment_.runtimeEvent; }

private:
    // True when it was the current task.
    bool finishCommittedTaskIfCurrent(const Uuid& requestID);
    void finishGhostTaskIfCurrent(const Uuid& requestID);
    Task<void> runLanguagePreparation(Uuid id, std::string key, std::string source, std::string target,
                                      std::shared_ptr<Translator> translator, std::string reason,
                                      std::function<void(const TranslationLanguagePreparationResult&)> onFinished);
    // Reported from the caller's line.
    void event(std::string_view name, const nlohmann::json& fields, bool important,
               std::source_location site = std::source_location::current()) const;

    Environment environment_;
    SequenceChecker sequence_;
    TaskHandle<void> committedTask_;
    std::optional<Uuid> committedRequestID_;
    TaskHandle<void> ghostTask_;
    std::optional<Uuid> ghostRequestID_;
    std::string ghostSource_;
    std::string ghostTarget_;
    TaskHandle<void> languagePreparationTask_;
    std::optional<Uuid> languagePreparationID_;
    std::optional<std::string> languagePreparationKey_;
};

}  // namespace lumenvale
