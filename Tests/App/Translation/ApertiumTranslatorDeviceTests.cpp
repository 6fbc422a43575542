/*
 * Runs the translator over a real apertium instead of the fake platform, so translations are made
 * by child processes and take real time. The executor is manual: nothing spawned on it moves on
 * unless the test thread drives it, which is what the fixture's pump loop does until a call
 * finishes or its time is up. Each test spawns a call, pumps, and only then reads the result. The
 * last test swaps in a platform with its own worker, because it has to control when that worker
 * shuts down.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "App/Translation/ApertiumTranslator.hpp"
#include "App/Translation/TranslatorError.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "Tests/Platform/Translation/ChildProcesses.hpp"

namespace lumenvale {
namespace {

// The translator over the device's apertium, as the application builds it.
class ApertiumTranslatorDeviceTests : public ::testing::Test {
protected:
    // Returns false when the limit runs out, so a stuck call fails the caller's ASSERT_TRUE
    // instead of hanging the run.
    template <class T>
    bool pump(const TaskHandle<T>& handle, std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        while (!handle.isDone() && std::chrono::steady_clock::now() < giveUp) {
            // Sleeps only when there was nothing to run: answers arrive from other threads, and
            // this picks them up within about a millisecond without spinning.
            if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return handle.isDone();
    }

    // Declared before the translator that is built on it, so it is constructed first and destroyed
    // last.
    ManualExecutor executor;
    std::shared_ptr<ApertiumTranslator> translator =
        ApertiumTranslator::make(executor, ApertiumTranslationPlatform::shared());
};

TEST_F(ApertiumTranslatorDeviceTests, TranslatesEnglishToSpanish) {
    auto translation = spawn(executor, translator->translate("Hello world.", "en", "es"));
    ASSERT_TRUE(pump(translation));
    EXPECT_EQ(translation.result(), "Hola mundo.");
    auto status = spawn(executor, translator->availabilityStatus("en", "es"));
    ASSERT_TRUE(pump(status));
    EXPECT_EQ(status.result(), TranslationAvailabilityStatus::installed);
}

TEST_F(ApertiumTranslatorDeviceTests, ACallInFlightOutlivesTheReleaseOfItsTranslator) {
    auto translation = spawn(executor, translator->translate("Good morning.", "en", "es"));
    // Takes the call as far as it gets without waiting, so that the release below falls in the
    // middle of it.
    executor.runUntilIdle();
    translator.reset();  // what the end of a stop does
    ASSERT_TRUE(pump(translation));
    EXPECT_EQ(translation.result(), "Buenos días.");
}

TEST_F(ApertiumTranslatorDeviceTests, ReportsChineseAsUnsupported) {
    auto status = spawn(executor, translator->availabilityStatus("en", "zh-Hans"));
    ASSERT_TRUE(pump(status));
    EXPECT_EQ(status.result(), TranslationAvailabilityStatus::unsupported);
    auto translation = spawn(executor, translator->translate("Hello world.", "en", "zh-Hans"));
    ASSERT_TRUE(pump(translation));
    try {
        translation.result();
        ADD_FAILURE() << "translated into an unsupported language";
    } catch (const TranslatorError& error) {
        EXPECT_EQ(error, TranslatorError::unsupportedPair("en", "zh-Hans"));
        EXPECT_EQ(error.errorDescription(), "不支持的翻译方向: en → zh-Hans");
    }
}

TEST_F(ApertiumTranslatorDeviceTests, ACancelledCallLeavesNoChildProcessBehind) {
    // One worker thread: the session's warm-up runs before anything else, so the translation takes the pipeline it
    // loaded, and closing the worker waits for whatever the session still had queued.
    ThreadPool worker(1, "apertium-test");
    // The fixture's own translator uses the shared platform; this one replaces it for the rest of
    // the test.
    translator = ApertiumTranslator::make(executor, std::make_shared<ApertiumTranslationPlatform>(
                                                       ApertiumTranslationPlatform::Options{.worker = &worker}));
    auto prepared = spawn(executor, translator->prepareLanguages("en", "es"));
    ASSERT_TRUE(pump(prepared));
    prepared.result();

    std::string longText;
    // 45 characters 20000 times over make 900,000, enough work to be still running when the
    // cancellation comes.
    for (int i = 0; i < 20000; ++i) longText += "The quick brown fox jumps over the lazy dog. ";
    auto translation = spawn(executor, translator->translate(longText, "en", "es"));
    executor.runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    translation.cancel();
    ASSERT_TRUE(pump(translation, std::chrono::seconds(60)));
    EXPECT_THROW(translation.result(), TranslatorError);
    // The call ended only after its programs were killed and reaped, long before they could have finished the text.
    EXPECT_TRUE(testing::childProcesses().empty());

    // The translator is a fixture member and would outlive the local worker that its platform
    // points to, so it is released here, before the worker closes.
    translator.reset();
    executor.runUntilIdle();
    worker.close();
    EXPECT_TRUE(testing::childProcesses().empty());
}

}  // namespace
}  // namespace lumenvale
