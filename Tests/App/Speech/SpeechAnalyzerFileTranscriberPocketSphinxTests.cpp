#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <map>
#include <thread>

#include "App/Refinement/FileTranscriptionWordTimeline.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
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
    std::vector<SpeechAnalyzerFileTranscriber::Segment> segmentsOf(const std::string& path, std::size_t decoders = 1,
                                                                   FileTranscriptionPieces::Options pieces = {}) {
        SpeechAnalyzerFileTranscriber::Environment environment{backend, tasks, ThreadPool::shared(), clock, {}};
        environment.decoders = decoders;
        environment.pieces = pieces;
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

std::vector<SpeechAnalyzerFileTranscriber::Word> wordsOf(const std::vector<SpeechAnalyzerFileTranscriber::Segment>& segments) {
    std::vector<SpeechAnalyzerFileTranscriber::Word> words;
    for (const auto& segment : segments) words.insert(words.end(), segment.words.begin(), segment.words.end());
    return words;
}

// A word's letters in lower case: its spelling whatever sentence marks a piece gave it.
std::string spelling(const std::string& text) {
    std::string key;
    for (const char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

// The spellings of the words whose middle lies between `from` and `to`.
std::vector<std::string> spellingsBetween(const std::vector<SpeechAnalyzerFileTranscriber::Word>& words, double from,
                                          double to) {
    std::vector<std::string> found;
    for (const auto& word : words) {
        const double middle = (word.start + word.end) / 2;
        if (middle >= from && middle < to) found.push_back(spelling(word.text));
    }
    return found;
}

// A recording cut into two pieces in the middle of a word, with no pause near: the word is heard whole by one of the
// pieces and kept once, and the words around the seam are those one decoder gives (further off, the second piece's
// utterances begin elsewhere than one decoder's, and may read a word or two differently). Cut there without the
// pieces hearing past the seam, the word is split and the words around it change.
TEST_F(SpeechAnalyzerFileTranscriberPocketSphinx, AWordSpokenAcrossAForcedSeamIsKeptOnce) {
    ASSERT_EQ(clips.size(), 5u);
    std::vector<float> samples;
    for (const auto& clip : clips) {
        for (const auto sample : testing::withoutQuietEnds(clip.samples)) samples.push_back(sample / 32768.0f);
    }
    const double speech = static_cast<double>(samples.size()) / 16000.0;
    TemporaryFolder folder;
    const auto spoken = folder / "spoken.wav";
    testing::writeWav(spoken, samples, 16000);
    const auto whole = wordsOf(segmentsOf(spoken.string()));
    ASSERT_GT(whole.size(), 40u);
    // The longest word past the middle of the speech; the file is made twice as long as its middle with quiet, so
    // the one seam falls there.
    const SpeechAnalyzerFileTranscriber::Word* chosen = nullptr;
    for (const auto& word : whole) {
        const double middle = (word.start + word.end) / 2;
        if (middle < speech * 0.55 || middle > speech * 0.8) continue;
        if (!chosen || word.end - word.start > chosen->end - chosen->start) chosen = &word;
    }
    ASSERT_NE(chosen, nullptr);
    const double seam = std::round((chosen->start + chosen->end) / 2 * 100) / 100;
    samples.resize(static_cast<std::size_t>(std::llround(2 * seam * 16000)), 0.0f);
    const auto padded = folder / "padded.wav";
    testing::writeWav(padded, samples, 16000);
    const auto reference = wordsOf(segmentsOf(padded.string()));
    const auto around = spellingsBetween(reference, seam - 2, seam + 2);
    ASSERT_EQ(std::count(around.begin(), around.end(), spelling(chosen->text)), 1) << chosen->text;

    FileTranscriptionPieces::Options forced;
    forced.pieceSeconds = seam;
    forced.minPieceSeconds = 1;
    forced.pauseSearchSeconds = 0;  // no pause looked for: the seam falls inside the word
    const auto split = wordsOf(segmentsOf(padded.string(), 2, forced));
    EXPECT_EQ(spellingsBetween(split, seam - 2, seam + 2), around) << "seam at " << seam << " in " << chosen->text;
    for (std::size_t i = 1; i < split.size(); ++i) EXPECT_LE(split[i - 1].start, split[i].start) << split[i].text;

    FileTranscriptionPieces::Options naive = forced;
    naive.seamOverlapSeconds = 0;
    EXPECT_NE(spellingsBetween(wordsOf(segmentsOf(padded.string(), 2, naive)), seam - 2, seam + 2), around)
        << "the fixture no longer shows a split word";
}

// A long recording heard in pieces that meet in the speaker's pauses gives the words one decoder gives.
TEST_F(SpeechAnalyzerFileTranscriberPocketSphinx, PiecesMeetingInPausesGiveOneDecodersWords) {
    ASSERT_EQ(clips.size(), 5u);
    std::vector<float> samples(3000, 0.0f);
    for (int round = 0; round < 2; ++round) {
        for (const auto& clip : clips) {
            for (const auto sample : testing::withoutQuietEnds(clip.samples)) samples.push_back(sample / 32768.0f);
            samples.insert(samples.end(), 11200, 0.0f);
        }
    }
    TemporaryFolder folder;
    const auto path = folder / "rounds.wav";
    testing::writeWav(path, samples, 16000);
    const auto one = segmentsOf(path.string());
    FileTranscriptionPieces::Options pieces;
    pieces.pieceSeconds = 12;
    pieces.minPieceSeconds = 5;
    const auto four = segmentsOf(path.string(), 4, pieces);
    ASSERT_FALSE(one.empty());
    ASSERT_EQ(four.size(), one.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(four[i].text, one[i].text) << i;
        EXPECT_NEAR(four[i].start, one[i].start, 0.02) << four[i].text;
        EXPECT_NEAR(four[i].end, one[i].end, 0.02) << four[i].text;
    }
}

// Sound, digital silence, speech, digital silence, speech: every word of the saved timeline lies where it is
// spoken, as the same speech heard alone places it, moved by where it lies in the recording.
TEST_F(SpeechAnalyzerFileTranscriberPocketSphinx, WordsStayOnTheRecordingsClockAcrossDigitalSilence) {
    ASSERT_EQ(clips.size(), 5u);
    std::vector<float> samples;
    for (int i = 0; i < 8000; ++i) samples.push_back(0.3f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 16000.0)));
    samples.insert(samples.end(), 36800, 0.0f);  // 2.3 s of exact zeros
    std::vector<std::pair<double, std::vector<SpeechAnalyzerFileTranscriber::Word>>> placed;
    for (const std::size_t index : {std::size_t{0}, std::size_t{3}}) {
        placed.emplace_back(static_cast<double>(samples.size()) / 16000.0, wordsOf(segmentsOf(clips[index].path)));
        for (const auto sample : clips[index].samples) samples.push_back(sample / 32768.0f);
        samples.insert(samples.end(), 48000, 0.0f);  // 3 s of exact zeros
    }
    TemporaryFolder folder;
    const auto path = folder / "silences.wav";
    testing::writeWav(path, samples, 16000);

    SpeechAnalyzerFileTranscriptionResult result;
    result.segments = segmentsOf(path.string());
    result.audioOnsetSeconds = 0;  // the tone
    const auto timeline = FileTranscriptionWordTimeline::build(result, "apple-analyzer-en");
    ASSERT_TRUE(timeline);
    std::vector<std::pair<std::string, double>> expected;
    for (const auto& [offset, words] : placed) {
        ASSERT_FALSE(words.empty());
        for (const auto& word : words) expected.emplace_back(spelling(word.text), offset + word.start);
    }
    ASSERT_EQ(timeline->words.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(spelling(timeline->words[i].w), expected[i].first);
        EXPECT_NEAR(timeline->words[i].t, expected[i].second, 0.1) << timeline->words[i].w;
    }
}

}  // namespace
}  // namespace lumenvale
