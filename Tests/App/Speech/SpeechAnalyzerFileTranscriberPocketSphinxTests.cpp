#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"
#include "Core/Runtime/ManualExecutor.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/TaskHandle.hpp"
#include "Core/Runtime/ThreadPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"
#include "Tests/Support/WordErrorRate.hpp"

namespace lumenvale {
namespace {

// Only a hang guard: the real decoder under sanitizers on a loaded machine can be many times slower than usual.
constexpr auto fileHangGuard = std::chrono::seconds(400);

// The five librivox clips of Debian's pocketsphinx test data transcribed in file mode by the real analyser, one
// decoder serving every transcription in turn.
class SpeechAnalyzerFileTranscriberPocketSphinx : public ::testing::Test {
protected:
    // The transcript's segments; none when the transcription failed or hung.
    std::vector<SpeechAnalyzerFileTranscriber::Segment> segmentsOf(const std::string& path) {
        SpeechAnalyzerFileTranscriber::Environment environment{backend, tasks, ThreadPool::shared(), clock, {}};
        auto handle =
            spawn(tasks, SpeechAnalyzerFileTranscriber::transcribe(environment, path, "en-US", std::nullopt));
        const auto giveUp = std::chrono::steady_clock::now() + fileHangGuard;
        while (!handle.isDone() && std::chrono::steady_clock::now() < giveUp) {
            if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!handle.isDone()) {
            ADD_FAILURE() << path << " never finished";
            return {};
        }
        return handle.result().segments;
    }

    // The transcript's segments joined by spaces.
    std::string transcribe(const testing::LibrivoxClip& clip) {
        std::string text;
        for (const auto& segment : segmentsOf(clip.path)) text += (text.empty() ? "" : " ") + segment.text;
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

TEST_F(SpeechAnalyzerFileTranscriberPocketSphinx, ShortPausesEndSentencesAndASentenceSaidTwiceIsKeptTwice) {
    ASSERT_EQ(clips.size(), 5u);
    // The clips' speech with 0.6 s of quiet between them, and the last one said again: pauses well under a second,
    // none of them at a one-second mark of the file.
    const std::size_t order[] = {0, 1, 2, 3, 4, 4};
    std::vector<float> samples(3000, 0.0f);
    std::vector<std::pair<double, double>> spoken;
    for (const std::size_t index : order) {
        const double start = static_cast<double>(samples.size()) / 16000.0;
        for (const auto sample : testing::withoutQuietEnds(clips[index].samples)) {
            samples.push_back(sample / 32768.0f);
        }
        spoken.emplace_back(start, static_cast<double>(samples.size()) / 16000.0);
        samples.insert(samples.end(), 9600, 0.0f);
    }
    TemporaryFolder folder;
    const auto path = folder / "sentences.wav";
    testing::writeWav(path, samples, 16000);

    const auto segments = segmentsOf(path.string());
    std::string text;
    for (const auto& segment : segments) {
        text += segment.text + " ";
        // Within one sentence's speech: no segment runs across a pause, or starts inside a sentence's word.
        const bool within = std::any_of(spoken.begin(), spoken.end(), [&](const auto& span) {
            return segment.start >= span.first - 0.3 && segment.end <= span.second + 0.3;
        });
        EXPECT_TRUE(within) << segment.text << " [" << segment.start << ", " << segment.end << "]";
        EXPECT_EQ(segment.text.back(), '.') << segment.text;
    }
    ASSERT_GE(segments.size(), std::size(order)) << text;
    // The same audio said twice decodes the same: both stay.
    const auto& last = segments[segments.size() - 1];
    const auto& before = segments[segments.size() - 2];
    EXPECT_EQ(SpeechAnalyzerFileTranscriber::normalizedSegmentKey(last.text),
              SpeechAnalyzerFileTranscriber::normalizedSegmentKey(before.text))
        << "the sentence said again was lost: " << text;
    EXPECT_GE(last.start, before.end);
}

}  // namespace
}  // namespace lumenvale
