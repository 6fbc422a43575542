/*
 * Checks how one committed unit gets from source text to an applied result, on a fake platform and
 * in virtual time. A run is first prepared into a context, then the unit is processed as a task on
 * the main executor, and its callbacks record what happened. The bool result tells the queue
 * whether to go on: a recoverable failure still gives true, while an actionable one, a running
 * language preparation, a changed target or a cancelled call gives false. The last tests cover the
 * preparer and the queue runner around the processor.
 */
#include "App/Session/Translation/CommittedTranslationUnitProcessor.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Session/Translation/CommittedTranslationRunPreparer.hpp"
#include "App/Session/Translation/CommittedTranslationTaskCoordinator.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Tests/App/Session/Translation/LiveTranslationTestSupport.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"

namespace lumenvale {
namespace {

using Op = FakeTranslationPlatform::Operation;
using Status = LanguageAvailability::Status;
using Kind = TranslationError::Kind;
using FailureAction = CommittedTranslationFailureAction;

// One applied result; the action is set for failures only, as a success has nothing to decide.
struct Outcome {
    std::string kind;  // "success" or "failure"
    std::string text;  // translation or error message
    std::optional<FailureAction> action;
    TranslationAttemptDiagnostics diagnostics;
};

class CommittedTranslationUnitProcessorTests : public ::testing::Test, protected testing::LiveTranslationTestBed {
protected:
    // The usual state is an installed, ready pair, and tests that need another one overwrite it.
    // The settings say "es" and the run's source is "en", but the platform is asked for es-ES and
    // en-US, so the pair is scripted under those codes.
    CommittedTranslationUnitProcessorTests() {
        platform->setPair("en-US", "es-ES", {.status = Status::installed, .ready = true});
    }

    // The result id matches no segment of the unit. That does no harm here, because these
    // callbacks record outcomes and write to no segments.
    static CommittedTranslationUnit unit(std::string text) {
        return {Uuid::random(), {Uuid::random()}, Uuid::random(), std::move(text), std::nullopt};
    }

    // Filled by position, so the order must be kept: start, success, failure, language preparation
    // in progress, failed recovery.
    CommittedTranslationUnitProcessor::Callbacks callbacks() {
        return {
            [this](const CommittedTranslationUnit&, const std::string& target, double, const TranslationAttemptDiagnostics& d) {
                starts.push_back(d);
                // The callback gets the target as the settings spell it, such as "es", not the
                // platform's "es-ES".
                EXPECT_EQ(target, settings.target);
            },
            [this](const CommittedTranslationUnit&, const std::string&, const std::string& text, double,
                   const TranslationAttemptDiagnostics& d) { outcomes.push_back({"success", text, std::nullopt, d}); },
            [this](const CommittedTranslationUnit&, const std::string&, const std::string& error, double, FailureAction action,
                   const TranslationAttemptDiagnostics& d) { outcomes.push_back({"failure", error, action, d}); },
            [this](const std::string& source, const std::string& target) { preparations.push_back(source + "->" + target); },
            [this](const std::string& message) { recoveryFailures.push_back(message); },
        };
    }

    // Starts the unit and drains the main queue without moving the clock. A unit held at a closed
    // gate or waiting for its retry comes back unfinished, so a test can step it further.
    TaskHandle<bool> start(CommittedTranslationUnit u) {
        const CommittedTranslationRunPreparer::Result prepared = CommittedTranslationRunPreparer::prepare(*runtime, settings);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(prepared.kind, CommittedTranslationRunPreparer::Result::Kind::ready);
        CommittedTranslationUnitProcessor::Options options;
        // Read from the fixture at each call, so a test can change the target while a unit is
        // under way.
        options.settings = [this] { return settings; };
        auto handle = spawn(main, CommittedTranslationUnitProcessor::process(std::move(u), prepared.context, *runtime,
                                                                             callbacks(), options));
        main.runUntilIdle();
        return handle;
    }

    // Runs the unit to its end, letting virtual time pass for the retry wait.
    bool process(CommittedTranslationUnit u) {
        auto handle = start(std::move(u));
        while (!handle.isDone() && timers.pendingCount() > 0) {
            // Jumps exactly to the next deadline, so a retry wait costs no real time. The loop
            // ends once no timer is left, and a unit stuck for another reason then fails the check
            // below instead of hanging.
            timers.advance(*timers.nextDeadline() - clock.monotonicNow());
            main.runUntilIdle();
        }
        EXPECT_TRUE(handle.isDone());
        // The result is read only from a finished task; an unfinished one counts as false.
        return handle.isDone() && handle.result();
    }

    void failTranslations(std::vector<Kind> kinds) {
        platform->editPair("en-US", "es-ES", [&](FakeTranslationPlatform::PairScript& script) {
            // Each kind is thrown by one translate call, in order. When they are used up, calls
            // succeed again, so one kind fails the first attempt only and two fail the retry as
            // well.
            for (Kind kind : kinds) script.translations.push_back(std::make_exception_ptr(TranslationError(kind)));
        });
    }

    LiveTranslationSettingsSnapshot settings{std::string(TranslationSupport::apertiumBackendName), "es", false};
    std::vector<TranslationAttemptDiagnostics> starts;
    std::vector<Outcome> outcomes;
    std::vector<std::string> preparations;
    std::vector<std::string> recoveryFailures;
};

TEST_F(CommittedTranslationUnitProcessorTests, TranslatesAnInstalledPair) {
    EXPECT_TRUE(process(unit("  Hello world.\n")));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].text, "[es-ES] Hello world.");
    const TranslationAttemptDiagnostics& d = outcomes[0].diagnostics;
    EXPECT_EQ(d.preflightStatus, "installed");
    // The text is counted after trimming: "Hello world." has 12 characters, the raw source 15.
    EXPECT_EQ(d.sourceCharacters, 12);
    EXPECT_EQ(d.attemptCount, 1);
    EXPECT_TRUE(d.availabilitySeconds && d.translateCallSeconds);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].backend, TranslationSupport::apertiumBackendName);
    // The start is reported before the preflight has an answer, so its diagnostics have no status,
    // unlike those of the outcome.
    EXPECT_FALSE(starts[0].preflightStatus);
}

TEST_F(CommittedTranslationUnitProcessorTests, PassThroughAndEmptyUnitsNeedNoTranslator) {
    // The source is "en" as well, so the text is only trimmed and handed back as the translation.
    settings.target = "en";
    EXPECT_TRUE(process(unit("  Same language. ")));
    settings.target = "es";
    runtime->cachedTranslator = nullptr;
    CommittedTranslationUnitProcessor::Options options;
    options.settings = [this] { return settings; };
    // The context is written by hand instead of going through start(): for the target "es" the
    // preparer would make a translator, and the count of zero below would fail.
    auto empty = spawn(main, CommittedTranslationUnitProcessor::process(unit(" \n "), {"es", "en", false}, *runtime,
                                                                        callbacks(), options));
    main.runUntilIdle();
    EXPECT_TRUE(empty.result());
    EXPECT_EQ(translatorsMade, 0);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].text, "Same language.");
    EXPECT_EQ(outcomes[0].diagnostics.preflightStatus, "passThrough");
    // A unit that skips the call reports 0.0 seconds, not an absent value.
    EXPECT_EQ(outcomes[0].diagnostics.translateCallSeconds, 0.0);
    EXPECT_EQ(outcomes[1].text, "");
    EXPECT_EQ(outcomes[1].diagnostics.preflightStatus, "empty");
    EXPECT_EQ(platform->totalCalls(Op::translate), 0);
}

TEST_F(CommittedTranslationUnitProcessorTests, WaitsOutARunningLanguagePreparation) {
    // Holds the preparation halfway, so it is still running when the unit arrives.
    platform->gate(Op::prepare).close();
    platform->setPair("en-US", "es-ES", {.status = Status::supported});
    runtime->startLanguagePreparation("en", "es", runtime->translator(), "session", {});
    main.runUntilIdle();
    // The unit does not await the preparation, which is still held at the gate. It names the pair
    // through the preparation callback and returns false before any start is reported, which ends
    // the run.
    EXPECT_FALSE(process(unit("Hello.")));
    EXPECT_EQ(preparations, std::vector<std::string>{"en->es"});
    EXPECT_TRUE(starts.empty());
    // Lets the held preparation go before the fixture is torn down.
    platform->gate(Op::prepare).open();
}

TEST_F(CommittedTranslationUnitProcessorTests, AnUnsupportedPairSurfacesAtOnceWithoutACall) {
    platform->setPair("en-US", "es-ES", {.status = Status::unsupported});
    EXPECT_FALSE(process(unit("Hello.")));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].action, FailureAction::surfaceImmediately);
    // The decision falls in the preflight, from the platform's status alone, so there is an
    // outcome with an action but no translate call.
    EXPECT_EQ(outcomes[0].diagnostics.preflightStatus, "unsupported");
    EXPECT_EQ(outcomes[0].diagnostics.recoveryAction, "surfaceImmediately");
    EXPECT_EQ(platform->totalCalls(Op::translate), 0);
}

TEST_F(CommittedTranslationUnitProcessorTests, ASessionCancelledFailureIsRetriedOnceAfterTheDelay) {
    // A single scripted failure, so the second attempt finds a working pair.
    failTranslations({Kind::alreadyCancelled});
    auto handle = start(unit("Hello."));
    EXPECT_FALSE(handle.isDone());
    // The delay is 400 ms. At 0.39 s the unit still waits with one call made, and the last 0.01 s
    // reaches the deadline and lets the second call go.
    timers.advance(0.39);
    main.runUntilIdle();
    EXPECT_FALSE(handle.isDone());
    EXPECT_EQ(platform->totalCalls(Op::translate), 1);
    timers.advance(0.01);
    main.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    EXPECT_TRUE(handle.result());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, "success");
    EXPECT_EQ(outcomes[0].diagnostics.attemptCount, 2);
    EXPECT_TRUE(outcomes[0].diagnostics.automaticRetry);
    // The success keeps the category of the failed first attempt, so the diagnostics still tell
    // why a retry was needed.
    EXPECT_EQ(outcomes[0].diagnostics.failureCategory, "sessionCancelled");
    const auto retries = events("translation.committed.autoRetry");
    ASSERT_EQ(retries.size(), 1u);
    EXPECT_EQ(retries[0].fields["delayMS"], 400);
    EXPECT_EQ(retries[0].fields["failureCategory"], "sessionCancelled");
    EXPECT_EQ(platform->totalCalls(Op::translate), 2);
}

TEST_F(CommittedTranslationUnitProcessorTests, MissingLanguageResourcesAreNeverRetriedAndStopTheRun) {
    // Unlike the cancelled session above, this failure is final at the first attempt: one call, no
    // retry event, and false to stop the queue.
    failTranslations({Kind::notInstalled});
    EXPECT_FALSE(process(unit("Hello.")));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].action, FailureAction::surfaceImmediately);
    EXPECT_EQ(outcomes[0].diagnostics.failureCategory, "languageResourcesNotReady");
    EXPECT_EQ(outcomes[0].diagnostics.attemptCount, 1);
    EXPECT_FALSE(outcomes[0].diagnostics.automaticRetry);
    // Kept on the runtime, so the failure stays known after the unit itself has ended.
    EXPECT_TRUE(runtime->hasCommittedLanguageResourceFailures);
    EXPECT_TRUE(events("translation.committed.autoRetry").empty());
    EXPECT_EQ(platform->totalCalls(Op::translate), 1);
}

TEST_F(CommittedTranslationUnitProcessorTests, TheThirdRecoverableFailureRebuildsThePair) {
    // Has to exist before the first unit runs, as the entries counted at the end are collected
    // through it.
    ScopedRecordingLog log;
    std::vector<bool> results;
    for (int i = 0; i < 4; ++i) {
        // Two errors for each unit use up the first attempt and its retry, so none is left over
        // for the next unit.
        failTranslations({Kind::internalError, Kind::internalError});
        results.push_back(process(unit("Hello number " + std::to_string(i) + ".")));
    }
    // All four units failed, yet each returns true: recoverable failures, even the one that
    // rebuilds the pair, let the queue go on.
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true}));
    std::vector<std::optional<FailureAction>> actions;
    for (const Outcome& outcome : outcomes) actions.push_back(outcome.action);
    // Failures one and two are passed over, the third rebuilds the pair, and the fourth is passed
    // over again because the count starts anew after the rebuild.
    EXPECT_EQ(actions, (std::vector<std::optional<FailureAction>>{FailureAction::continueSilently, FailureAction::continueSilently,
                                                           FailureAction::rebuildLanguagePair, FailureAction::continueSilently}));
    EXPECT_EQ(outcomes[2].diagnostics.attemptCount, 2);
    EXPECT_EQ(outcomes[2].diagnostics.recoveryAction, "rebuildLanguagePair");
    // The fourth unit already runs in generation 1, while the runtime's number shows that the
    // rebuild happened once.
    EXPECT_EQ(outcomes[3].diagnostics.sessionGeneration, 1);
    EXPECT_EQ(runtime->committedSessionGeneration, 1);
    EXPECT_EQ(events("translation.languagePairRecovery.done").size(), 1u);
    int errors = 0;
    for (const auto& entry : log.backend().entries()) {
        if (entry.category == "translation" && entry.type == LogMessageType::error) {
            ++errors;
            EXPECT_NE(entry.message.find("Lumenvale translation failed after automatic retry: "), std::string::npos);
            EXPECT_NE(entry.message.find("target=es"), std::string::npos);
        }
    }
    // One error line for each unit, not for each attempt: eight scripted errors give four lines.
    EXPECT_EQ(errors, 4);
    EXPECT_TRUE(recoveryFailures.empty());
}

TEST_F(CommittedTranslationUnitProcessorTests, AResultArrivingAfterATargetChangeIsDropped) {
    platform->gate(Op::translate).close();
    auto handle = start(unit("Hello."));
    // The call is now under way and held, so the change of target below comes between the request
    // and its result.
    ASSERT_EQ(platform->gate(Op::translate).heldCount(), 1u);
    settings.target = "fr";
    platform->gate(Op::translate).open();
    main.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    EXPECT_FALSE(handle.result());
    // The start had already been reported. No outcome follows it, neither a success nor a failure,
    // so a caller must not count on getting one for each start.
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_TRUE(outcomes.empty());
    // The dropped result does not enter the health record of the pair either.
    EXPECT_FALSE(runtime->committedHealthPairKey);
}

TEST_F(CommittedTranslationUnitProcessorTests, ACancelledCallAppliesNothing) {
    platform->gate(Op::translate).close();
    auto handle = start(unit("Hello."));
    // The gate stays closed from here on, so it is the cancellation itself that ends the task.
    handle.cancel();
    main.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    EXPECT_FALSE(handle.result());
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(CommittedTranslationUnitProcessorTests, SeverityOfEachCategory) {
    using C = TranslationFailureCategory;
    using S = CommittedTranslationFailureSeverity;
    // Trying again cannot help with these: the language or its resources have to change first.
    // They are the kind that surfaces at once and stops the queue.
    for (C actionable : {C::unsupportedSourceLanguage, C::unsupportedTargetLanguage, C::unsupportedLanguagePairing,
                         C::languageResourcesNotReady}) {
        EXPECT_EQ(CommittedTranslationUnitProcessor::severity(actionable), S::actionable) << toString(actionable);
    }
    // These may pass on a later try. An internalError, for example, is passed over silently until
    // the third in a row rebuilds the pair.
    for (C recoverable :
         {C::unableToIdentifyLanguage, C::nothingToTranslate, C::sessionCancelled, C::internalError, C::unknown}) {
        EXPECT_EQ(CommittedTranslationUnitProcessor::severity(recoverable), S::recoverable) << toString(recoverable);
    }
}

TEST_F(CommittedTranslationUnitProcessorTests, ThePreparerSkipsBlocksOrMakesTheTranslator) {
    using K = CommittedTranslationRunPreparer::Result::Kind;
    const auto prepare = [&](std::string backend, std::string target) {
        return CommittedTranslationRunPreparer::prepare(*runtime, {std::move(backend), std::move(target), false});
    };
    EXPECT_EQ(prepare(std::string(TranslationSupport::disabledBackendName), "es").kind, K::skipped);
    const auto blocked = prepare("DeepL", "es");
    EXPECT_EQ(blocked.kind, K::blocked);
    // A blocked run brings two texts: a short one for the translation status, and a longer one
    // that also tells the user to switch to offline translation.
    EXPECT_EQ(blocked.translationStatusMessage, "DeepL翻译尚未接入");
    EXPECT_EQ(blocked.statusMessage, "DeepL翻译尚未接入，请切换到离线翻译。");
    // The context lists target, source and the pass-through flag. Equal languages set the flag,
    // and the run is prepared without making a translator.
    EXPECT_EQ(prepare(std::string(TranslationSupport::apertiumBackendName), "en").context,
              (TranslationRunContext{"en", "en", true}));
    EXPECT_EQ(translatorsMade, 0);
    const auto ready = prepare(std::string(TranslationSupport::apertiumBackendName), "es");
    EXPECT_EQ(ready.context, (TranslationRunContext{"es", "en", false}));
    EXPECT_EQ(translatorsMade, 1);

    // The sleeping task occupies the runtime, as virtual time does not move here. A run prepared
    // meanwhile is skipped, though the same settings were ready a moment ago.
    runtime->startCommittedTask([this]() -> Task<void> { co_await sleepFor(timers, 1.0); });
    EXPECT_EQ(prepare(std::string(TranslationSupport::apertiumBackendName), "es").kind, K::skipped);
}

TEST_F(CommittedTranslationUnitProcessorTests, TheQueueRunsUnitsInOrderUntilProcessingStops) {
    std::vector<CommittedTranslationUnit> pending = {unit("One."), unit("Two."), unit("Three.")};
    std::vector<std::string> seen;
    CommittedTranslationTaskCoordinator::start(
        *runtime, [] { return true; },
        [&]() -> std::optional<CommittedTranslationUnit> {
            if (pending.empty()) return std::nullopt;
            CommittedTranslationUnit next = pending.front();
            // Taken off the list when handed out; the runner asks again after each processed unit
            // and would otherwise get "One." again.
            pending.erase(pending.begin());
            return next;
        },
        [&](CommittedTranslationUnit u) -> Task<bool> {
            seen.push_back(u.sourceText);
            // False for "Two." ends the run, so "Three." is never processed although it was still
            // waiting.
            co_return u.sourceText != "Two.";
        });
    main.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"One.", "Two."}));
    // The stopped run leaves no task behind. That matters because the preparer skips a new run
    // while one is held.
    EXPECT_FALSE(runtime->hasCommittedTask());
}

}  // namespace
}  // namespace lumenvale
