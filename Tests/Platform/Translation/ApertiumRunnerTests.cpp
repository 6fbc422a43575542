/*
 * Runs real Apertium programs through the runner and checks both the translations and the
 * processes left behind. A pipeline goes back to an idle pool after a successful call and is
 * reused, whereas a cancelled or failed call must leave no child running. Three of the tests need
 * the English-Spanish data installed and fail without it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Translation/ApertiumRunner.hpp"
#include "Tests/Support/ApertiumEnglishSpanish.hpp"
#include "Tests/Platform/Translation/ChildProcesses.hpp"

namespace lumenvale {
namespace {

using namespace std::chrono_literals;

// Folds a failure into the returned text, so a plain string comparison shows the reason, also when
// called from a worker thread.
std::string translated(ApertiumRunner& runner, std::string_view text) {
    auto result = runner.translate(text);
    if (auto* failure = std::get_if<ApertiumRunner::Failure>(&result)) return "FAILED: " + failure->detail;
    return std::get<std::string>(result);
}

TEST(ApertiumRunnerTests, TranslatesSentenceAfterSentenceOnOneKeptPipeline) {
    const auto stages = testing::englishToSpanishStages();
    ASSERT_FALSE(stages.empty()) << "apertium-eng-spa is not installed";
    ApertiumRunner runner(stages, 10s);
    EXPECT_EQ(translated(runner, "Hello world."), "Hola Mundo.");
    EXPECT_EQ(runner.idleCount(), 1u);
    EXPECT_EQ(translated(runner, "The cat is sleeping on the sofa."), "El gato está durmiendo en el sofá.");
    // Reserved stream characters come back as the text had them.
    const auto reserved = translated(runner, "The [black] cat/dog costs $5.");
    EXPECT_NE(reserved.find("[negro]"), std::string::npos) << reserved;
    EXPECT_NE(reserved.find("/"), std::string::npos) << reserved;
    EXPECT_NE(reserved.find("$5."), std::string::npos) << reserved;
    // Such characters are escaped with a backslash in the Apertium stream, so one left in the
    // result would mean the escaping was not undone.
    EXPECT_EQ(reserved.find('\\'), std::string::npos) << reserved;
    EXPECT_EQ(translated(runner, ""), "");
    EXPECT_EQ(runner.idleCount(), 1u);
    // As many children as stages: the calls above shared one pipeline instead of starting new
    // ones.
    EXPECT_EQ(testing::childProcesses().size(), stages.size());
}

TEST(ApertiumRunnerTests, ConcurrentCallersEachGetAPipeline) {
    const auto stages = testing::englishToSpanishStages();
    ASSERT_FALSE(stages.empty());
    // Four callers share a runner limited to two pipelines, so some have to wait or use one that
    // is not kept.
    ApertiumRunner runner(stages, 10s, 2);
    ASSERT_FALSE(runner.warmUp().has_value());
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        // i is captured by value because the loop goes on changing it. Each thread writes its own
        // element, so results needs no lock.
        threads.emplace_back([&, i] {
            for (int n = 0; n < 5; ++n) results[i] = translated(runner, "Good morning.");
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, "Buenos días.");
    EXPECT_LE(runner.idleCount(), 2u);
    EXPECT_LE(testing::childProcesses().size(), 2 * stages.size());
}

TEST(ApertiumRunnerTests, CancellationMidCallLeavesNoChildProcess) {
    const auto stages = testing::englishToSpanishStages();
    ASSERT_FALSE(stages.empty());
    ApertiumRunner runner(stages, 30s);
    ASSERT_FALSE(runner.warmUp().has_value());
    std::string longText;
    // 20000 sentences of 45 characters make 900000, enough to keep the pipeline busy when the stop
    // arrives after 100 ms.
    for (int i = 0; i < 20000; ++i) longText += "The quick brown fox jumps over the lazy dog. ";
    std::stop_source stop;
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    auto result = runner.translate(longText, stop.get_token());
    // Joined before the fatal assertion, which could otherwise return while the thread is still
    // joinable.
    canceller.join();
    ASSERT_TRUE(std::holds_alternative<ApertiumRunner::Failure>(result));
    EXPECT_EQ(std::get<ApertiumRunner::Failure>(result).kind, ProcessPipeline::FailureKind::cancelled);
    // A cancelled pipeline may still hold part of the old text, so it is ended rather than kept
    // for the next caller.
    EXPECT_EQ(runner.idleCount(), 0u);
    EXPECT_TRUE(testing::childProcesses().empty());
    // The next call starts afresh.
    EXPECT_EQ(translated(runner, "Hello world."), "Hola Mundo.");
}

TEST(ApertiumRunnerTests, AMissingDataFileIsReportedWithTheToolsOwnWords) {
    // The program itself exists but its data file does not, so the failure comes from the tool
    // exiting, and its own message has to reach the detail.
    ApertiumRunner runner({{"lt-proc", "-z", "/nonexistent/lumenvale.automorf.bin"}}, 10s);
    auto result = runner.translate("Hello");
    ASSERT_TRUE(std::holds_alternative<ApertiumRunner::Failure>(result));
    const auto& failure = std::get<ApertiumRunner::Failure>(result);
    EXPECT_EQ(failure.kind, ProcessPipeline::FailureKind::exited);
    EXPECT_NE(failure.detail.find("lt-proc"), std::string::npos) << failure.detail;
    EXPECT_TRUE(testing::childProcesses().empty());
}

}  // namespace
}  // namespace lumenvale
