/*
 * Checks the translator's caching, preparation, error mapping and cancellation against a scripted
 * fake platform that counts its calls. Calls take short codes such as "en", while the platform is
 * scripted and queried with identifiers such as "en-US". Most tests drive one manual executor on
 * the test thread, so a call either finishes in one drain or stops at a closed gate, where the
 * test can act on it. The call counters are the main evidence: a translation that causes no new
 * status query shows that the pair was remembered as prepared. The second fixture puts a
 * translator on a serial queue of its own to check lifetime and cancellation across two executors.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "App/Translation/ApertiumTranslator.hpp"
#include "App/Translation/TranslatorError.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/Translation/FakeTranslationPlatform.hpp"

namespace lumenvale {
namespace {

using Op = FakeTranslationPlatform::Operation;
using Status = LanguageAvailability::Status;
using Kind = TranslationError::Kind;

// The platform's side of the codes that the tests pass to the translator as "en", "es" and "ja".
constexpr const char* en = "en-US";
constexpr const char* es = "es-ES";
constexpr const char* ja = "ja-JP";

class ApertiumTranslatorTests : public ::testing::Test {
protected:
    ApertiumTranslatorTests()
        : platform(std::make_shared<FakeTranslationPlatform>()),
          translator(ApertiumTranslator::make(executor, platform)) {}

    // For calls that can finish in a single drain. With a gate closed on their way they would
    // still be pending here, so tests that close one spawn the call themselves and open the gate
    // before using this again.
    template <class T>
    T run(Task<T> task) {
        auto handle = spawn(executor, std::move(task));
        executor.runUntilIdle();
        EXPECT_TRUE(handle.isDone());
        return handle.result();
    }

    // The error a finished call threw, as details; fails the test when it did not throw.
    template <class T>
    TranslatorError thrownBy(Task<T> task) {
        auto handle = spawn(executor, std::move(task));
        executor.runUntilIdle();
        EXPECT_TRUE(handle.isDone());
        try {
            handle.result();
        } catch (const TranslatorError& error) {
            return error;
        } catch (const std::exception& other) {
            ADD_FAILURE() << "unexpected exception: " << other.what();
        }
        ADD_FAILURE() << "the call did not throw";
        // Reached only after a failure has been recorded; the value just satisfies the return
        // type.
        return TranslatorError::unsupportedPair("", "");
    }

    // Takes the platform's identifiers, not the translator's short codes.
    void installed(const char* from, const char* to) {
        platform->setPair(from, to, {.status = Status::installed, .ready = true});
    }

    // The order matters: the constructor builds the translator from the executor and the platform,
    // so both must be initialised before it.
    ManualExecutor executor;
    std::shared_ptr<FakeTranslationPlatform> platform;
    std::shared_ptr<ApertiumTranslator> translator;
};

TEST_F(ApertiumTranslatorTests, TranslatesAPreparedPairWithOnePlatformCall) {
    installed(en, es);
    // The text is trimmed before it is sent: the platform receives "Hello world." without the
    // spaces and the line break. The fake answers with the target identifier in brackets, followed
    // by what it received.
    EXPECT_EQ(run(translator->translate("  Hello world.\n", "en", "es")), "[es-ES] Hello world.");
    EXPECT_EQ(platform->receivedTexts(en, es), std::vector<std::string>{"Hello world."});
    // Snapshots taken after the first call. From here on the pair counts as prepared, so neither
    // counter may move again.
    const int statusCalls = platform->totalCalls(Op::status);
    const int readyCalls = platform->totalCalls(Op::isReady);

    EXPECT_EQ(run(translator->translate("Again.", "en", "es")), "[es-ES] Again.");
    EXPECT_EQ(platform->totalCalls(Op::status), statusCalls);
    EXPECT_EQ(platform->totalCalls(Op::isReady), readyCalls);
    EXPECT_EQ(platform->sessionsCreated(en, es), 1);
    EXPECT_EQ(platform->availabilityServicesCreated(), 1);
    // A prepared pair is reported as installed from the translator's own memory, with no new
    // status query.
    EXPECT_EQ(run(translator->availabilityStatus("en", "es")), TranslationAvailabilityStatus::installed);
    EXPECT_EQ(platform->totalCalls(Op::status), statusCalls);
}

TEST_F(ApertiumTranslatorTests, BlankTextNeverReachesThePlatform) {
    // The last entry is an ideographic space and a no-break space, which count as blank too. The
    // target "xx" is never scripted: blank text returns before the languages are looked at, so the
    // result is an empty string and not an error.
    for (const char* blank : {"", "   ", "\n\t \n", "\u3000\u00A0"}) {
        EXPECT_EQ(run(translator->translate(blank, "en", "xx")), "");
    }
    for (auto op : {Op::status, Op::isReady, Op::prepare, Op::translate}) EXPECT_EQ(platform->totalCalls(op), 0);
    EXPECT_EQ(platform->sessionsCreated(en, "xx"), 0);
}

TEST_F(ApertiumTranslatorTests, AvailabilityCacheKeepsUnsupportedUntilRebuildAndAsksAgainForSupported) {
    platform->setPair(en, ja, {.status = Status::unsupported});
    EXPECT_EQ(run(translator->availabilityStatus("en", "ja")), TranslationAvailabilityStatus::unsupported);
    // The platform now gives a different answer, but the remembered one still wins, which is why
    // the query count below stays at 1.
    platform->editPair(en, ja, [](auto& script) { script.status = Status::supported; });
    EXPECT_EQ(run(translator->availabilityStatus("en", "ja")), TranslationAvailabilityStatus::unsupported);
    EXPECT_EQ(platform->calls(Op::status, en, ja), 1);
    // Translating relies on the same remembered answer and fails before a session is made.
    const auto unsupported = thrownBy(translator->translate("Hi", "en", "ja"));
    EXPECT_EQ(unsupported, TranslatorError::unsupportedPair("en", "ja"));
    EXPECT_EQ(platform->sessionsCreated(en, ja), 0);

    // The rebuild forgets the answer; the pair is supported now and preparation makes it ready.
    run(translator->rebuildLanguagePair("en", "ja"));
    // A rebuild does more than forget: it prepares the pair again itself, without waiting for the
    // next translation.
    EXPECT_EQ(platform->calls(Op::prepare, en, ja), 1);
    EXPECT_EQ(run(translator->availabilityStatus("en", "ja")), TranslationAvailabilityStatus::installed);

    platform->setPair(en, es, {.status = Status::supported});
    EXPECT_EQ(run(translator->availabilityStatus("en", "es")), TranslationAvailabilityStatus::supported);
    EXPECT_EQ(run(translator->availabilityStatus("en", "es")), TranslationAvailabilityStatus::supported);
    // "Supported" can turn into "installed" at any time, so it is not remembered: two questions
    // make two queries.
    EXPECT_EQ(platform->calls(Op::status, en, es), 2);

    // A value this system does not know counts as unsupported, and is remembered as such.
    platform->setPair(en, "fr-FR", {.status = static_cast<Status>(7)});
    EXPECT_EQ(run(translator->availabilityStatus("en", "fr")), TranslationAvailabilityStatus::unsupported);
    EXPECT_EQ(run(translator->availabilityStatus("en", "fr")), TranslationAvailabilityStatus::unsupported);
    EXPECT_EQ(platform->calls(Op::status, en, "fr-FR"), 1);
}

TEST_F(ApertiumTranslatorTests, PreparationOutcomes) {
    // Supported, downloads, becomes ready: prepared.
    platform->setPair(en, es, {.status = Status::supported});
    // No explicit preparation came first; the translation prepares the pair on its own and then
    // goes on.
    EXPECT_EQ(run(translator->translate("Hello", "en", "es")), "[es-ES] Hello");
    EXPECT_EQ(platform->calls(Op::prepare, en, es), 1);

    // Supported but still not ready afterwards: not ready, in the target's language.
    platform->setPair(en, ja, {.status = Status::supported, .readyAfterPrepare = false});
    const auto notReady = thrownBy(translator->prepareLanguages("en", "ja"));
    EXPECT_EQ(notReady, TranslatorError::languageResourcesNotReady("en", "ja"));
    EXPECT_EQ(notReady.errorDescription(), TranslationSupport::languageResourceNotReadyMessage("ja"));

    // Installed but not ready even after preparing: returns quietly and stays unprepared.
    platform->setPair(en, "de-DE", {.status = Status::installed, .readyAfterPrepare = false});
    run(translator->prepareLanguages("en", "de"));
    run(translator->prepareLanguages("en", "de"));
    // Two calls, two preparations. Had the first one marked the pair as prepared, the count would
    // have stayed at 1.
    EXPECT_EQ(platform->calls(Op::prepare, en, "de-DE"), 2);

    // A failing preparation is what the translating caller sees.
    platform->setPair(en, "fr-FR", {.status = Status::supported, .prepareError = Kind::unsupportedLanguagePairing});
    // The error names the caller's codes, "en" and "fr", not the platform's "en-US" and "fr-FR".
    // It comes from the preparation, so the text is never sent.
    EXPECT_EQ(thrownBy(translator->translate("Hello", "en", "fr")), TranslatorError::unsupportedPair("en", "fr"));
    EXPECT_EQ(platform->calls(Op::translate, en, "fr-FR"), 0);
}

TEST_F(ApertiumTranslatorTests, PlatformErrorsMapToTheFailureModel) {
    // One row per platform error. Only the pairing error and notInstalled become kinds of their
    // own; the others are wrapped as backendFailure and told apart by category. An exception that
    // is no TranslationError ends up as unknown.
    struct Case {
        std::exception_ptr error;
        TranslatorError::Kind kind;
        TranslationFailureCategory category;
    };
    const auto platformError = [](Kind kind) { return std::make_exception_ptr(TranslationError(kind, "why")); };
    const Case cases[] = {
        {platformError(Kind::unsupportedSourceLanguage), TranslatorError::Kind::backendFailure,
         TranslationFailureCategory::unsupportedSourceLanguage},
        {platformError(Kind::unsupportedTargetLanguage), TranslatorError::Kind::backendFailure,
         TranslationFailureCategory::unsupportedTargetLanguage},
        {platformError(Kind::unsupportedLanguagePairing), TranslatorError::Kind::unsupportedPair,
         TranslationFailureCategory::unsupportedLanguagePairing},
        {platformError(Kind::notInstalled), TranslatorError::Kind::languageResourcesNotReady,
         TranslationFailureCategory::languageResourcesNotReady},
        {platformError(Kind::alreadyCancelled), TranslatorError::Kind::backendFailure,
         TranslationFailureCategory::sessionCancelled},
        {platformError(Kind::unableToIdentifyLanguage), TranslatorError::Kind::backendFailure,
         TranslationFailureCategory::unableToIdentifyLanguage},
        {platformError(Kind::nothingToTranslate), TranslatorError::Kind::backendFailure,
         TranslationFailureCategory::nothingToTranslate},
        {platformError(Kind::internalError), TranslatorError::Kind::backendFailure,
         TranslationFailureCategory::internalError},
        {std::make_exception_ptr(std::runtime_error("socket closed")), TranslatorError::Kind::backendFailure,
         TranslationFailureCategory::unknown},
    };
    for (const auto& c : cases) {
        // Adds the row's category to failure messages, since the checks below share their lines
        // across all rows.
        SCOPED_TRACE(toString(c.category));
        installed(en, es);
        // Preparing first makes sure that the scripted error is met by the translation itself and
        // not on the way to it.
        run(translator->prepareLanguages("en", "es"));
        platform->editPair(en, es, [&](auto& script) { script.translations = {c.error}; });
        const auto error = thrownBy(translator->translate("Hello", "en", "es"));
        EXPECT_EQ(error.kind(), c.kind);
        // details() takes an exception_ptr, so the error that was caught is wrapped again.
        const auto details = TranslatorError::details(std::make_exception_ptr(error));
        EXPECT_EQ(details.category, c.category);
        // The other kinds are left out because their details describe the TranslatorError itself,
        // and unknown because a runtime_error brings its own domain and no "why".
        if (c.kind == TranslatorError::Kind::backendFailure && c.category != TranslationFailureCategory::unknown) {
            // The platform's own record: its message, domain, code and reason.
            EXPECT_EQ(details.domain, "Translation.TranslationError");
            EXPECT_EQ(details.failureReason, std::optional<std::string>("why"));
        }
        if (c.category == TranslationFailureCategory::unknown) {
            EXPECT_EQ(details.message, "socket closed");
            EXPECT_EQ(details.domain, "std.runtime_error");
        }
        // Some rows drop the session or the prepared mark. The rebuild brings the pair back to a
        // known state before the next row.
        run(translator->rebuildLanguagePair("en", "es"));
    }
}

TEST_F(ApertiumTranslatorTests, ErrorSideEffectsOnSessionsAndPreparedPairs) {
    installed(en, es);
    run(translator->prepareLanguages("en", "es"));
    // Reads the counter afresh on each call. A prepared pair translates without a status query, so
    // a rise between two readings means that the prepared mark was gone.
    const auto statusCalls = [&] { return platform->calls(Op::status, en, es); };

    // alreadyCancelled drops the session: the next translation makes a new one, without preparing again.
    platform->editPair(en, es, [](auto& script) {
        script.translations = {std::make_exception_ptr(TranslationError(Kind::alreadyCancelled))};
    });
    thrownBy(translator->translate("one", "en", "es"));
    EXPECT_EQ(platform->sessionsCreated(en, es), 1);
    const int before = statusCalls();
    // The scripted list held a single entry, which the call before used up, so this one gets the
    // fake's ordinary answer.
    EXPECT_EQ(run(translator->translate("two", "en", "es")), "[es-ES] two");
    EXPECT_EQ(platform->sessionsCreated(en, es), 2);
    EXPECT_GT(statusCalls(), before);  // it was no longer prepared either

    // notInstalled unprepares the pair but keeps the session.
    platform->editPair(en, es, [](auto& script) {
        script.translations = {std::make_exception_ptr(TranslationError(Kind::notInstalled))};
    });
    thrownBy(translator->translate("three", "en", "es"));
    const int afterNotInstalled = statusCalls();
    run(translator->translate("four", "en", "es"));
    EXPECT_GT(statusCalls(), afterNotInstalled);
    // Still the second session: only the prepared mark was lost, so the pair is checked again but
    // no new session is made.
    EXPECT_EQ(platform->sessionsCreated(en, es), 2);

    // A generic failure while the session reports not ready: languageResourcesNotReady, and the next call goes
    // through availability and preparation again.
    platform->editPair(en, es, [](auto& script) {
        script.ready = false;
        script.translations = {std::make_exception_ptr(TranslationError(Kind::internalError))};
    });
    // By itself an internalError would be a backendFailure, as in the table of the mapping test.
    // Here the session is no longer ready when the error arrives, and that decides the kind.
    EXPECT_EQ(thrownBy(translator->translate("five", "en", "es")),
              TranslatorError::languageResourcesNotReady("en", "es"));
    const int prepares = platform->calls(Op::prepare, en, es);
    const int afterNotReady = statusCalls();
    // The script leaves readyAfterPrepare alone, so this one further preparation makes the pair
    // ready and the call succeeds.
    EXPECT_EQ(run(translator->translate("six", "en", "es")), "[es-ES] six");
    EXPECT_EQ(platform->calls(Op::prepare, en, es), prepares + 1);
    EXPECT_GT(statusCalls(), afterNotReady);
}

TEST_F(ApertiumTranslatorTests, SimplifiedChineseOutputAndUnlistedCodes) {
    installed(en, "zh-Hans");
    platform->editPair(en, "zh-Hans", [](auto& script) { script.translations = {"這是測試。", "這是測試。"}; });
    // Traditional characters from the platform are converted when the target is zh-Hans: 這 becomes
    // 这 and 測試 becomes 测试. With zh-Hant as target the same text passes through unchanged.
    EXPECT_EQ(run(translator->translate("This is a test.", "en", "zh-Hans")), "这是测试。");
    installed(en, "zh-Hant");
    platform->editPair(en, "zh-Hant", [](auto& script) { script.translations = {"這是測試。"}; });
    EXPECT_EQ(run(translator->translate("This is a test.", "en", "zh-Hant")), "這是測試。");

    // Codes outside the identifier table reach the platform as they are; EN is not en.
    installed("EN", "pt");
    EXPECT_EQ(run(translator->translate("Hi", "EN", "pt")), "[pt] Hi");
    EXPECT_EQ(platform->sessionsCreated("EN", "pt"), 1);
}

TEST_F(ApertiumTranslatorTests, TwoPreparationsOfOnePairBothRunAndShareTheSession) {
    platform->setPair(en, es, {.status = Status::supported});
    // Holds every preparation inside the platform, so that the calls below overlap for certain.
    platform->gate(Op::prepare).close();
    auto first = spawn(executor, translator->prepareLanguages("en", "es"));
    auto second = spawn(executor, translator->prepareLanguages("en", "es"));
    executor.runUntilIdle();
    // Both are held at once, so the second neither waits for the first nor is merged with it, yet
    // the two use one session.
    EXPECT_EQ(platform->gate(Op::prepare).heldCount(), 2u);
    EXPECT_EQ(platform->sessionsCreated(en, es), 1);
    EXPECT_FALSE(first.isDone() || second.isDone());

    // A translation meanwhile finds the pair unprepared and joins in.
    auto translation = spawn(executor, translator->translate("Hi", "en", "es"));
    executor.runUntilIdle();
    // The translation starts a third preparation instead of waiting for the two under way.
    EXPECT_EQ(platform->gate(Op::prepare).heldCount(), 3u);

    platform->gate(Op::prepare).open();
    executor.runUntilIdle();
    ASSERT_TRUE(first.isDone() && second.isDone() && translation.isDone());
    EXPECT_NO_THROW(first.result());
    EXPECT_NO_THROW(second.result());
    EXPECT_EQ(translation.result(), "[es-ES] Hi");
    // One for each of the three calls. The preparations that finish later leave the pair prepared
    // and the session in place.
    EXPECT_EQ(platform->calls(Op::prepare, en, es), 3);
    EXPECT_EQ(platform->sessionsCreated(en, es), 1);
    EXPECT_EQ(run(translator->availabilityStatus("en", "es")), TranslationAvailabilityStatus::installed);
}

TEST_F(ApertiumTranslatorTests, ARebuildDuringATranslationLeavesBothConsistent) {
    installed(en, es);
    run(translator->prepareLanguages("en", "es"));
    // Keeps the translation inside the old session while the rebuild replaces it.
    platform->gate(Op::translate).close();
    auto translation = spawn(executor, translator->translate("Hi", "en", "es"));
    executor.runUntilIdle();
    auto rebuild = spawn(executor, translator->rebuildLanguagePair("en", "es"));
    executor.runUntilIdle();
    // The rebuild finishes although the translation is still held, so it does not wait for running
    // calls.
    EXPECT_TRUE(rebuild.isDone());
    EXPECT_EQ(platform->sessionsCreated(en, es), 2);
    platform->gate(Op::translate).open();
    executor.runUntilIdle();
    EXPECT_EQ(translation.result(), "[es-ES] Hi");  // the old session finishes its call
    run(translator->translate("Again", "en", "es"));
    // Still two: the end of the old call did not drop the session that the rebuild had made.
    EXPECT_EQ(platform->sessionsCreated(en, es), 2);
}

TEST_F(ApertiumTranslatorTests, CancellingAHeldCallEndsItAndTheTranslatorStaysUsable) {
    installed(en, es);
    run(translator->prepareLanguages("en", "es"));
    platform->gate(Op::translate).close();
    auto translation = spawn(executor, translator->translate("Hi", "en", "es"));
    executor.runUntilIdle();
    // Makes sure that the cancellation reaches the call inside the platform and not before it gets
    // there.
    ASSERT_EQ(platform->gate(Op::translate).heldCount(), 1u);
    translation.cancel();
    executor.runUntilIdle();
    ASSERT_TRUE(translation.isDone());
    // The gate is still closed, so it was the cancellation that took the call out of it.
    EXPECT_EQ(platform->gate(Op::translate).heldCount(), 0u);
    // The translator does not test for cancellation itself: what the platform threw reaches the caller as an
    // unknown backend failure, and the session is kept.
    try {
        translation.result();
        ADD_FAILURE() << "a cancelled call returned a translation";
    } catch (const TranslatorError& error) {
        const auto details = TranslatorError::details(std::make_exception_ptr(error));
        EXPECT_EQ(details.category, TranslationFailureCategory::unknown);
        EXPECT_EQ(details.domain, "Lumenvale.CancellationError");
    }
    // Cancelling did not open the gate; without this the next call would be held as well and could
    // not finish.
    platform->gate(Op::translate).open();
    EXPECT_EQ(run(translator->translate("Next", "en", "es")), "[es-ES] Next");
    EXPECT_EQ(platform->sessionsCreated(en, es), 1);
}

// The refinement and the settings test give the translator its own serial queue; callers wait on theirs.
class ApertiumTranslatorOnItsOwnQueueTests : public ApertiumTranslatorTests {
protected:
    // The base fixture has already made the platform, so both translators share it. The pair is
    // scripted here, before a test can start work on the queue's thread.
    ApertiumTranslatorOnItsOwnQueueTests() : own("translator-test"), confined(ApertiumTranslator::make(own, platform)) {
        installed(en, es);
    }
    // Runs before any member is destroyed, so the queue is closed while the translators, the
    // platform and the caller's executor still exist.
    ~ApertiumTranslatorOnItsOwnQueueTests() override { own.close(); }

    // Runs the caller's executor until `done` holds; the translator's queue works on its own thread.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Declared before the translator that runs on it, so that it is constructed first and
    // destroyed last.
    SerialQueue own;
    std::shared_ptr<ApertiumTranslator> confined;
};

TEST_F(ApertiumTranslatorOnItsOwnQueueTests, RunsThereAndOutlivesItsLastHolder) {
    platform->gate(Op::translate).close();
    auto translation = spawn(executor, confined->translate("Hi", "en", "es"));
    // The work reaches the gate on the queue's thread, so one drain of the caller's executor
    // proves nothing and the test has to wait for it.
    ASSERT_TRUE(pumpUntil([&] { return platform->gate(Op::translate).heldCount() == 1; }));
    // Observes the translator without keeping it alive, so expired() tells whether anyone else
    // still does.
    std::weak_ptr<ApertiumTranslator> watch = confined;
    confined.reset();
    EXPECT_FALSE(watch.expired());  // the running call holds it
    platform->gate(Op::translate).open();
    ASSERT_TRUE(pumpUntil([&] { return translation.isDone(); }));
    EXPECT_EQ(translation.result(), "[es-ES] Hi");
    // The caller can have its result before the queue has let go of the translator. The queue is
    // serial, so this empty block runs after what was queued earlier, and the check below no
    // longer races with it.
    own.sync([] {});
    EXPECT_TRUE(watch.expired());
}

TEST_F(ApertiumTranslatorOnItsOwnQueueTests, CancellingTheCallerCancelsTheWorkToo) {
    platform->gate(Op::translate).close();
    auto translation = spawn(executor, confined->translate("Hi", "en", "es"));
    ASSERT_TRUE(pumpUntil([&] { return platform->gate(Op::translate).heldCount() == 1; }));
    translation.cancel();
    ASSERT_TRUE(pumpUntil([&] { return translation.isDone(); }));
    // Here the caller gets the CancellationError itself. With caller and translator on one
    // executor, the test above sees it wrapped in a TranslatorError of category unknown.
    EXPECT_THROW(translation.result(), CancellationError);
    // Waited for separately: the caller may be done before the work on the other queue has left
    // the gate.
    ASSERT_TRUE(pumpUntil([&] { return platform->gate(Op::translate).heldCount() == 0; }));
    // The cancelled work was not started a second time.
    EXPECT_EQ(platform->calls(Op::translate, en, es), 1);
}

}  // namespace
}  // namespace lumenvale
