/*
 * Exercises LiveTranslationRuntime, which owns the committed task, the ghost task, language
 * preparation and the health record of the current pair. Tasks move only when a test runs main,
 * and waits end only when it advances the fake timers, so the tests decide what overlaps. The
 * common concern is stale work: a cancelled or replaced task may still finish, and must not
 * disturb its successor. Request IDs, the prepared pair keys and the session generation show
 * whether that holds.
 */
#include "App/Session/Translation/LiveTranslationRuntime.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "App/Translation/TranslatorError.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Tests/App/Session/Translation/LiveTranslationTestSupport.hpp"

namespace lumenvale {
namespace {

using Op = FakeTranslationPlatform::Operation;
using Status = LanguageAvailability::Status;
using Start = TranslationLanguagePreparationStartResult;
using PreparationResult = TranslationLanguagePreparationResult;

class LiveTranslationRuntimeTests : public ::testing::Test, protected testing::LiveTranslationTestBed {
protected:
    LiveTranslationRuntime& rt() { return *runtime; }
};

TEST_F(LiveTranslationRuntimeTests, ACancelledCommittedTaskFinishingAfterItsSuccessorChangesNothing) {
    int oldFinished = 0;
    rt().startCommittedTask([&]() -> Task<void> {
        // Swallowing the cancellation lets the body run to its end, so the old task completes
        // normally after being cancelled. Its completion must not clear the ID or the task that
        // the successor has put in place.
        try {
            co_await sleepFor(timers, 1.0);
        } catch (const CancellationError&) {
        }
        ++oldFinished;
    });
    main.runUntilIdle();
    const std::optional<Uuid> oldID = rt().committedRequestID();
    rt().cancelCommittedTask();
    rt().startCommittedTask([&]() -> Task<void> { co_await sleepFor(timers, 5.0); });
    const std::optional<Uuid> newID = rt().committedRequestID();
    ASSERT_TRUE(newID);
    EXPECT_NE(oldID, newID);

    main.runUntilIdle();
    EXPECT_EQ(oldFinished, 1);
    EXPECT_TRUE(rt().hasCommittedTask());
    EXPECT_EQ(rt().committedRequestID(), newID);

    // A second start while one runs keeps the running task and cancels the preview.
    rt().startGhostTask(rt().beginGhostRequest("hello there", "es"), []() -> Task<void> { co_return; });
    rt().startCommittedTask([]() -> Task<void> { co_return; });
    EXPECT_EQ(rt().committedRequestID(), newID);
    EXPECT_FALSE(rt().hasGhostTask());

    // Reaches the successor's deadline; when it ends by itself, the task and its request ID are
    // both cleared.
    timers.advance(5.0);
    main.runUntilIdle();
    EXPECT_FALSE(rt().hasCommittedTask());
    EXPECT_FALSE(rt().committedRequestID());
}

TEST_F(LiveTranslationRuntimeTests, PreparationStartsOnceAndIsThenPrepared) {
    platform->setPair("en-US", "es-ES", {.status = Status::supported});
    std::vector<PreparationResult> finished;
    const auto onFinished = [&](const PreparationResult& result) { finished.push_back(result); };
    EXPECT_EQ(rt().startLanguagePreparation("en", "es", rt().translator(), "prewarm", onFinished), Start::started);
    // Main has not run since the first call, so the pair is still being prepared. A call that does
    // not return started never reports: finished holds one result even after the third call below.
    EXPECT_EQ(rt().startLanguagePreparation("en", "es", rt().translator(), "prewarm", onFinished),
              Start::alreadyPreparing);
    EXPECT_TRUE(rt().isPreparingLanguages("en", "es"));
    EXPECT_FALSE(rt().isPreparingLanguages("en", "fr"));
    main.runUntilIdle();

    EXPECT_EQ(finished, std::vector<PreparationResult>{PreparationResult::prepared()});
    EXPECT_FALSE(rt().isPreparingLanguages("en", "es"));
    const auto done = events("translation.languagePreparation.done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].fields["result"], "prepared");
    EXPECT_EQ(done[0].fields["reason"], "prewarm");
    EXPECT_FALSE(done[0].important);

    EXPECT_EQ(rt().startLanguagePreparation("en", "es", rt().translator(), "again", onFinished), Start::alreadyPrepared);
    main.runUntilIdle();
    EXPECT_EQ(events("translation.languagePreparation.start").size(), 1u);
    EXPECT_EQ(finished.size(), 1u);
}

TEST_F(LiveTranslationRuntimeTests, APreparationThatKeepsFailingGivesUpAfterFiveAttempts) {
    platform->setPair("en-US", "es-ES",
                      {.status = Status::supported, .prepareError = TranslationError::Kind::internalError});
    std::vector<PreparationResult> finished;
    rt().startLanguagePreparation("en", "es", rt().translator(), "session",
                                  [&](const PreparationResult& result) { finished.push_back(result); });
    main.runUntilIdle();
    const double start = clock.monotonicNow();
    // Jumps the clock to each next deadline instead of guessing the retry delays. It also stops
    // when no timer is pending, so a lost result fails the assertion below rather than looping
    // forever.
    while (finished.empty() && timers.pendingCount() > 0) {
        timers.advance(*timers.nextDeadline() - clock.monotonicNow());
        main.runUntilIdle();
    }
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].kind, PreparationResult::Kind::failed);
    EXPECT_EQ(platform->calls(Op::prepare, "en-US", "es-ES"), 5);
    // Five attempts have four waits between them, 4.0 seconds in total, which the done event gives
    // as 4000 in elapsedMS. The clock stands still during the attempts themselves.
    EXPECT_DOUBLE_EQ(clock.monotonicNow() - start, 4.0);
    const auto done = events("translation.languagePreparation.done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].fields["result"], "failed");
    EXPECT_EQ(done[0].fields["elapsedMS"], 4000);
    EXPECT_TRUE(done[0].important);
}

TEST_F(LiveTranslationRuntimeTests, CancellingDuringTheWaitGivesCancelled) {
    platform->setPair("en-US", "es-ES",
                      {.status = Status::supported, .prepareError = TranslationError::Kind::internalError});
    auto handle = spawn(main, LiveTranslationRuntime::prepareLanguagePair("en", "es", rt().translator(), timers));
    main.runUntilIdle();
    // Half a second is still inside the wait after the first failure, as the single prepare call
    // below confirms. Cancelling there ends the wait, and cancellation comes back as a result
    // value, not as an exception.
    timers.advance(0.5);
    handle.cancel();
    main.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    EXPECT_EQ(handle.result(), PreparationResult::cancelled());
    EXPECT_EQ(platform->calls(Op::prepare, "en-US", "es-ES"), 1);
}

TEST_F(LiveTranslationRuntimeTests, AReplacedPreparationNeitherLogsNorReports) {
    platform->setPair("en-US", "es-ES", {.status = Status::supported});
    platform->setPair("en-US", "fr-FR", {.status = Status::supported});
    platform->gate(Op::prepare).close();
    int firstReports = 0;
    std::vector<PreparationResult> second;
    rt().startLanguagePreparation("en", "es", rt().translator(), "a", [&](const PreparationResult&) { ++firstReports; });
    main.runUntilIdle();
    // Takes over while the first pair is held at the gate. Opening the gate lets both go on, but
    // only the French preparation reports and logs its end.
    rt().startLanguagePreparation("en", "fr", rt().translator(), "b", [&](const PreparationResult& r) { second.push_back(r); });
    platform->gate(Op::prepare).open();
    main.runUntilIdle();
    EXPECT_EQ(firstReports, 0);
    EXPECT_EQ(second, std::vector<PreparationResult>{PreparationResult::prepared()});
    EXPECT_EQ(events("translation.languagePreparation.done").size(), 1u);
}

TEST_F(LiveTranslationRuntimeTests, ARebuildWithoutATranslatorChangesNothing) {
    // Nothing has called translator() yet, so there is none to rebuild with. The call fails before
    // it raises the generation or logs a recovery start.
    auto handle = spawn(main, rt().rebuildCommittedLanguagePair("en", "es"));
    main.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    try {
        handle.result();
        // If result() returned normally the catch block would be skipped, and its checks with it,
        // so this line has to fail the test.
        ADD_FAILURE() << "rebuilt without a translator";
    } catch (const TranslatorError& error) {
        EXPECT_EQ(error.kind(), TranslatorError::Kind::backendFailure);
        EXPECT_EQ(error.errorDescription(), "当前系统没有可用的离线翻译");
        EXPECT_EQ(error.backendDetails()->category, TranslationFailureCategory::unknown);
    }
    EXPECT_EQ(rt().committedSessionGeneration, 0);
    EXPECT_TRUE(events("translation.languagePairRecovery.start").empty());
}

TEST_F(LiveTranslationRuntimeTests, EveryRebuildRaisesTheGenerationEvenWhenItFails) {
    platform->setPair("en-US", "es-ES", {.status = Status::installed, .ready = true});
    // Called for its side effect: a rebuild needs a translator that already exists.
    rt().translator();
    auto first = spawn(main, rt().rebuildCommittedLanguagePair("en", "es"));
    main.runUntilIdle();
    // Throws if the rebuild failed, so the bare call is itself a check.
    first.result();
    EXPECT_TRUE(rt().preparedLanguagePairKeys.contains(TranslationSupport::languagePairKey("en", "es")));

    platform->setPair("en-US", "es-ES",
                      {.status = Status::supported, .prepareError = TranslationError::Kind::internalError});
    auto second = spawn(main, rt().rebuildCommittedLanguagePair("en", "es"));
    // No timer is advanced, so the failure arrives without the retry waits of an ordinary
    // preparation. The pair prepared by the first rebuild loses its key, while the generation
    // still goes from 1 to 2.
    main.runUntilIdle();
    EXPECT_THROW(second.result(), TranslatorError);
    EXPECT_EQ(rt().committedSessionGeneration, 2);
    EXPECT_FALSE(rt().preparedLanguagePairKeys.contains(TranslationSupport::languagePairKey("en", "es")));
    const auto done = events("translation.languagePairRecovery.done");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].fields["result"], "prepared");
    EXPECT_EQ(done[1].fields["result"], "failed");
    EXPECT_EQ(done[1].fields["generation"], 2);
    EXPECT_EQ(done[1].fields["failureCategory"], "internalError");
}

TEST_F(LiveTranslationRuntimeTests, GhostRequestsAndTheHealthPair) {
    const Uuid id = rt().beginGhostRequest("Hello, there!", "es");
    EXPECT_TRUE(rt().isCurrentGhostRequest(id, "hello there", "es"));
    rt().startGhostTask(id, []() -> Task<void> { co_return; });
    main.runUntilIdle();
    // A finished task ends the request, but the source text stays until a matching clear. Matching
    // ignores case and punctuation, so "HELLO there" clears "Hello, there!".
    EXPECT_FALSE(rt().isCurrentGhostRequest(id, "hello there", "es"));
    EXPECT_FALSE(rt().clearGhostSourceIfMatches("something else"));
    EXPECT_TRUE(rt().clearGhostSourceIfMatches("HELLO there"));
    EXPECT_EQ(rt().ghostSource(), "");

    rt().selectCommittedHealthPair("en", "es");
    rt().committedHealth.recordFailure(Uuid::random(), CommittedTranslationFailureSeverity::recoverable);
    rt().hasCommittedLanguageResourceFailures = true;
    // Selecting the same pair again keeps its failure count of 1. Changing the target to "fr"
    // resets both the health record and the resource failure flag.
    rt().selectCommittedHealthPair("en", "es");
    EXPECT_EQ(rt().committedHealth.consecutiveFailedUnits(), 1);
    rt().selectCommittedHealthPair("en", "fr");
    EXPECT_EQ(rt().committedHealth, CommittedTranslationHealthState());
    EXPECT_FALSE(rt().hasCommittedLanguageResourceFailures);
}

}  // namespace
}  // namespace lumenvale
