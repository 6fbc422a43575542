/*
 * Runs real command-line programs as pipelines and checks what exchange returns: the reply text,
 * or a Failure with a kind and detail. A test starts its stages, sends a frame ended by a NUL byte
 * with a deadline and a stop token, then inspects the result. Most then look for child processes
 * of the test process, zombies included, so a pipeline that ends must also reap its programs
 * before control returns.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Translation/ProcessPipeline.hpp"
#include "Tests/Platform/Translation/ChildProcesses.hpp"

namespace lumenvale {
namespace {

using namespace std::chrono_literals;
using Kind = ProcessPipeline::FailureKind;

// Gives null after recording a non-fatal failure when the stages don't start, so callers assert on
// the pointer before using it.
std::unique_ptr<ProcessPipeline> started(std::vector<ProcessPipeline::Stage> stages) {
    auto result = ProcessPipeline::start(stages, ProcessPipeline::utf8Environment());
    if (auto* failure = std::get_if<ProcessPipeline::Failure>(&result)) {
        ADD_FAILURE() << failure->detail;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<ProcessPipeline>>(result));
}

// Deadlines of exchanges that must succeed are only a safety net: a loaded machine may take seconds.
auto soon(std::chrono::milliseconds ms = 60000ms) { return std::chrono::steady_clock::now() + ms; }

TEST(ProcessPipelineTests, ChainCarriesManyFramesAndArgumentsAreNeverShellText) {
    // Three chained stages; a shell would have expanded or split these arguments.
    auto pipeline = started({{"cat"}, {"cat", "-"}, {"cat"}});
    ASSERT_TRUE(pipeline);
    EXPECT_EQ(pipeline->processIDs().size(), 3u);
    // One pipeline serves all the frames in turn. The empty frame must come back as an empty
    // string, not as a failure.
    for (const std::string frame : {"one", "$(touch /tmp/x) `id` ; | &", "", "ünïcødé 字幕"}) {
        auto reply = pipeline->exchange(frame, '\0', soon(), {});
        ASSERT_TRUE(std::holds_alternative<std::string>(reply));
        EXPECT_EQ(std::get<std::string>(reply), frame);
    }
    // A frame larger than any pipe buffer: writing and reading must interleave.
    const std::string big(3 << 20, 'x');
    // 3 << 20 is 3,145,728 bytes. Writing it all before reading would block once the pipes fill,
    // since cat stops reading while its own output is stuck.
    auto reply = pipeline->exchange(big, '\0', soon(), {});
    ASSERT_TRUE(std::holds_alternative<std::string>(reply));
    EXPECT_EQ(std::get<std::string>(reply).size(), big.size());

    pipeline.reset();
    EXPECT_TRUE(testing::childProcesses().empty());
}

TEST(ProcessPipelineTests, TimeOutAndStopKillAndReapEveryChild) {
    // sleep neither reads nor prints, so no reply can arrive and the 150 ms deadline has to end
    // the exchange.
    auto slow = started({{"cat"}, {"sleep", "30"}});
    ASSERT_TRUE(slow);
    auto timedOut = slow->exchange("hello", '\0', soon(150ms), {});
    ASSERT_TRUE(std::holds_alternative<ProcessPipeline::Failure>(timedOut));
    EXPECT_EQ(std::get<ProcessPipeline::Failure>(timedOut).kind, Kind::timedOut);
    EXPECT_FALSE(slow->isUsable());
    EXPECT_TRUE(testing::childProcesses().empty());

    auto held = started({{"sleep", "30"}});
    ASSERT_TRUE(held);
    std::stop_source stop;
    // exchange blocks this thread, so the stop request has to come from another one.
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    const auto before = std::chrono::steady_clock::now();
    auto cancelled = held->exchange("hello", '\0', soon(20s), stop.get_token());
    // Joined before the assertions: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable terminates the program.
    canceller.join();
    ASSERT_TRUE(std::holds_alternative<ProcessPipeline::Failure>(cancelled));
    EXPECT_EQ(std::get<ProcessPipeline::Failure>(cancelled).kind, Kind::cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_TRUE(testing::childProcesses().empty());

    // A pipeline whose programs were killed is not started again; a further exchange reports them
    // as exited.
    auto dead = held->exchange("again", '\0', soon(), {});
    ASSERT_TRUE(std::holds_alternative<ProcessPipeline::Failure>(dead));
    EXPECT_EQ(std::get<ProcessPipeline::Failure>(dead).kind, Kind::exited);
}

TEST(ProcessPipelineTests, ReportsAChildThatEndsWithItsErrorOutput) {
    auto failing = started({{"cat"}, {"ls", "/nonexistent-lumenvale-path"}});
    ASSERT_TRUE(failing);
    auto reply = failing->exchange("x", '\0', soon(), {});
    ASSERT_TRUE(std::holds_alternative<ProcessPipeline::Failure>(reply));
    const auto& failure = std::get<ProcessPipeline::Failure>(reply);
    EXPECT_EQ(failure.kind, Kind::exited);
    // The detail carries both the exit status and what ls wrote to its error output, which names
    // the path.
    EXPECT_NE(failure.detail.find("ls exited with status 2"), std::string::npos) << failure.detail;
    EXPECT_NE(failure.detail.find("nonexistent-lumenvale-path"), std::string::npos) << failure.detail;
    EXPECT_TRUE(testing::childProcesses().empty());
}

TEST(ProcessPipelineTests, AMissingProgramFailsToStartWithoutLeavingTheOthers) {
    // cat can start by itself, so the failure of the second stage must also clean up the first.
    auto result = ProcessPipeline::start({{"cat"}, {"lumenvale-no-such-program"}}, ProcessPipeline::utf8Environment());
    ASSERT_TRUE(std::holds_alternative<ProcessPipeline::Failure>(result));
    EXPECT_EQ(std::get<ProcessPipeline::Failure>(result).kind, Kind::spawnFailed);
    EXPECT_TRUE(testing::childProcesses().empty());
    // An empty list of stages is a failure too, not a pipeline that does nothing.
    EXPECT_TRUE(std::holds_alternative<ProcessPipeline::Failure>(ProcessPipeline::start({}, {})));
}

TEST(ProcessPipelineTests, ChildrenRunWithAUtf8Locale) {
    const auto environment = ProcessPipeline::utf8Environment();
    EXPECT_EQ(std::count(environment.begin(), environment.end(), "LC_ALL=C.UTF-8"), 1);
    for (const auto& item : environment) {
        if (item != "LC_ALL=C.UTF-8") {
            // rfind from position 0 gives 0 only for a name that begins with "LC_", so no other
            // locale category inherited from the parent may remain.
            EXPECT_NE(item.rfind("LC_", 0), 0u) << item;
        }
    }
}

}  // namespace
}  // namespace lumenvale
