/*
 * Checks the behaviour a transcriber inherits when it overrides nothing optional: no statistics,
 * finalization requests that do nothing, and a drain that simply stops. The drain is a task, so it
 * is spawned on a manual executor and runs only when that executor is driven.
 */
#include "Core/Caption/AudioTranscriber.hpp"

#include <gtest/gtest.h>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

namespace lumenvale {
namespace {

// An adopter that supplies only the required members.
class MinimalTranscriber final : public AudioTranscriber {
public:
    // Counting the calls shows which required members the inherited ones reach.
    int stops = 0;
    int resets = 0;
    Task<void> start(std::string) override { co_return; }
    void append(const AudioPCMBuffer&) override {}
    void stop() override { ++stops; }
    void reset() override { ++resets; }
};

TEST(AudioTranscriberTests, DefaultsDrainByStoppingIgnoreFinalizationAndReportNoStats) {
    ManualExecutor executor;
    MinimalTranscriber transcriber;
    EXPECT_TRUE(transcriber.perfStats().empty());
    transcriber.requestFinalization("boundary.maxWords.28");
    EXPECT_EQ(transcriber.stops, 0);
    EXPECT_EQ(transcriber.resets, 0);

    auto handle = spawn(executor, transcriber.finishDrainingAndStop());
    EXPECT_EQ(transcriber.stops, 0);  // nothing runs on the caller's stack
    // The inherited drain runs here and has to call stop exactly once.
    executor.runUntilIdle();
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(transcriber.stops, 1);
}

}  // namespace
}  // namespace lumenvale
