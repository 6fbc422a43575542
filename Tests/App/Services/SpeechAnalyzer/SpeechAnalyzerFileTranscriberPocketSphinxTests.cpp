#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "App/Services/SpeechAnalyzer/SpeechAnalyzerFileTranscriber.hpp"
#include "Core/Runtime/ManualExecutor.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/TaskHandle.hpp"
#include "Core/Runtime/ThreadPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/WordErrorRate.hpp"

namespace lumenvale {
namespace {

// Only a hang guard: the real decoder under sanitizers on a loaded machine can be many times slower than usual.
constexpr auto fileHangGuard = std::chrono::seconds(400);

// The five librivox clips of Debian's pocketsphinx test data transcribed in file mode by the real analyser, one
// decoder serving every transcription in turn.
class SpeechAnalyzerFileTranscriberPocketSphinx : public ::testing::Test {
protected:
    // The transcript's segments joined by spaces; empty when the transcription failed or hung.
    std::string transcribe(const testing::LibrivoxClip& clip) {
        SpeechAnalyzerFileTranscriber::Environment environment{backend, tasks, ThreadPool::shared(), clock, {}};
        auto handle = spawn(tasks, SpeechAnalyzerFileTranscriber::transcribe(environment, clip.path, "en-US",
                                                                             std::nullopt));
        const auto giveUp = std::chrono::steady_clock::now() + fileHangGuard;
        while (!handle.isDone() && std::chrono::steady_clock::now() < giveUp) {
            if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!handle.isDone()) {
            ADD_FAILURE() << clip.id << " never finished";
            return {};
        }
        std::string text;
        for (const auto& segment : handle.result().segments) text += (text.empty() ? "" : " ") + segment.text;
        return text;
    }

    const std::vector<testing::LibrivoxClip> clips = testing::librivoxClips();
    PocketSphinxDecoderPool pool{1};
    PocketSphinxSpeechBackend backend{pool};
    ManualExecutor tasks;
    SystemClock clock;
};

TEST_F(SpeechAnalyzerFileTranscriberPocketSphinx, SameClipGivesTheSameWordsWhateverWasTranscribedBefore) {
    ASSERT_EQ(clips.size(), 5u);
    // The first clip three times, the others around it, and the whole set once in reverse order.
    const std::size_t order[] = {0, 1, 0, 4, 3, 2, 1, 0};
    std::map<std::size_t, std::string> firstText;
    for (const std::size_t index : order) {
        const auto text = transcribe(clips[index]);
        EXPECT_FALSE(text.empty()) << clips[index].id;
        const auto [first, isFirst] = firstText.emplace(index, text);
        if (!isFirst) {
            EXPECT_EQ(text, first->second) << clips[index].id;
        }
    }
}

TEST_F(SpeechAnalyzerFileTranscriberPocketSphinx, WordErrorRateStaysUnderItsCeiling) {
    ASSERT_EQ(clips.size(), 5u);
    testing::WordErrorTally tally;
    for (const auto& clip : clips) tally.add(clip.reference, transcribe(clip));
    EXPECT_EQ(tally.referenceWords, 71u);
    // Today's figure: 19 of the 71 reference words (26.8 %). pocketsphinx's own batch decoding of these clips,
    // shipped with the test data, misses 20.
    EXPECT_LE(tally.errors, 19u) << tally.percent() << " %";
}

}  // namespace
}  // namespace lumenvale
