// The session store on real parts from end to end (see RealPartsLiveSession).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/Audio/AudioFileReader.hpp"
#include "Platform/Speech/AudioPauseMeter.hpp"
#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/App/Session/RealPartsLiveSession.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/ApertiumEnglishSpanish.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using testing::endToEndShared;
using testing::endToEndWords;

// A word's letters in lower case: its spelling whatever sentence marks the caption gave it.
std::string endToEndSpelling(const std::string& text) {
    std::string letters;
    for (const char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) letters += static_cast<char>(std::tolower(c));
    }
    return letters;
}

struct EndToEndPlacedWord {
    std::string spelling;
    double time = 0;
};

// The pairs of a longest common run of spellings of the two lists, in order: the live decode may hear a word or two
// differently from a file decode, and the words both heard are compared.
std::vector<std::pair<EndToEndPlacedWord, EndToEndPlacedWord>> endToEndAlignedWords(
    const std::vector<EndToEndPlacedWord>& a, const std::vector<EndToEndPlacedWord>& b) {
    std::vector<std::vector<int>> longest(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            longest[i][j] = a[i].spelling == b[j].spelling ? longest[i + 1][j + 1] + 1
                                                           : std::max(longest[i + 1][j], longest[i][j + 1]);
        }
    }
    std::vector<std::pair<EndToEndPlacedWord, EndToEndPlacedWord>> pairs;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i].spelling == b[j].spelling) {
            pairs.emplace_back(a[i++], b[j++]);
        } else if (longest[i + 1][j] >= longest[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

// The recording's samples at 16 kHz mono; none when it cannot be read.
std::vector<float> endToEndRecordedSamples(const fs::path& file) {
    auto reader = AudioFileReader::open(file, AudioFormat{16000, 1});
    if (!reader) return {};
    std::vector<float> samples;
    std::vector<float> block(16000);
    while (const std::size_t read = reader->read(block))
        samples.insert(samples.end(), block.begin(), block.begin() + read);
    return samples;
}

// Where sound begins after at least `quietSeconds` of exact zeros, in seconds from the recording's start.
std::vector<double> endToEndOnsetsAfterZeros(const std::vector<float>& samples, double quietSeconds) {
    std::vector<double> onsets;
    const auto quietSamples = static_cast<std::size_t>(quietSeconds * 16000);
    std::size_t zeros = quietSamples;  // the recording's start counts as a long quiet
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0.0f) {
            ++zeros;
            continue;
        }
        if (zeros >= quietSamples) onsets.push_back(static_cast<double>(i) / 16000.0);
        zeros = 0;
    }
    return onsets;
}

class LiveTranscriptStoreEndToEnd : public ::testing::Test, public testing::RealPartsLiveSession {
protected:
    void SetUp() override {
        ASSERT_TRUE(pulse.ready()) << pulse.error();
        if (testing::englishToSpanishStages().empty()) GTEST_SKIP() << "apertium eng-spa is not installed";
        clips = testing::librivoxClips();
        ASSERT_GE(clips.size(), 2u);
        onMain([this] { build(); });
    }

    void TearDown() override { EXPECT_TRUE(shutDown()) << "the pipeline did not stop"; }

    // Plays the clips one at a time, each as a spoken sentence followed by a second of quiet, and waits after each
    // until a committed row with its words carries Spanish: no sentence waits for the next one, or for the stop.
    void speakSentencesOneByOne(std::size_t count) {
        const auto wav = pulse.folder() / "sentence.wav";
        for (std::size_t index = 0; index < count; ++index) {
            testing::writeWav(wav, spokenClips(index, 1, 0), 16000);
            ASSERT_TRUE(pulse.play(wav));
            const auto said = endToEndWords(clips[index].reference);
            ASSERT_TRUE(waitFor([&] { return translatedRowSays(said); }))
                << "sentence " << index
                << " was not translated before the next one: " << ::testing::PrintToString(committedWords());
        }
    }

    ScopedRecordingLog log;
};

TEST_F(LiveTranscriptStoreEndToEnd, SpeechPlayedIntoTheSinkIsCaptionedTranslatedAndSaved) {
    onMain([this] { store->startListening(LiveSessionControlTrigger::toolbarPill()); });
    ASSERT_TRUE(waitFor([this] { return phase() == LiveSessionPhase::listening; }))
        << "the session did not start listening";

    const std::set<std::string> firstSaid = endToEndWords(clips[0].reference);
    const std::set<std::string> secondSaid = endToEndWords(clips[1].reference);
    ASSERT_TRUE(pulse.play(clips[0].path));
    ASSERT_TRUE(pulse.play(clips[1].path));
    // The sink falls silent after the second clip: the recogniser ends its utterance and commits it.
    ASSERT_TRUE(waitFor([&] {
        const auto heard = committedWords();
        return endToEndShared(heard, firstSaid) >= 3 && endToEndShared(heard, secondSaid) >= 3;
    })) << "the finals of both clips did not arrive";
    ASSERT_TRUE(waitFor([&] {
        const auto segments = committed();
        return std::any_of(segments.begin(), segments.end(),
                           [](const CaptionSegment& s) { return s.translatedText.has_value(); });
    })) << "no committed sentence was translated";

    onMain([this] { store->stopListening(LiveSessionControlTrigger::toolbarPill()); });
    ASSERT_TRUE(waitFor([this] { return eventFields("listen.stop.finalize.done").has_value(); }))
        << "the stop did not finish";
    ASSERT_TRUE(waitFor([this] { return phase() == LiveSessionPhase::idle; })) << "the session did not return to idle";

    const auto done = eventFields("listen.stop.finalize.done");
    EXPECT_EQ(done->value("outcome", ""), "complete") << done->dump();

    std::vector<LiveSessionPhase> seenPhases;
    std::vector<LiveCaptionDisplayFrame> seenFrames;
    int updates = 0;
    {
        std::lock_guard lock(mutex);
        seenPhases = phases;
        seenFrames = frames;
        updates = transcriptUpdates;
    }
    std::vector<LiveSessionPhase> distinct;
    for (const auto phase : seenPhases) {
        if (distinct.empty() || distinct.back() != phase) distinct.push_back(phase);
    }
    EXPECT_EQ(distinct, (std::vector<LiveSessionPhase>{LiveSessionPhase::idle, LiveSessionPhase::preparing,
                                                       LiveSessionPhase::loading, LiveSessionPhase::listening,
                                                       LiveSessionPhase::stopping, LiveSessionPhase::idle}));

    // Source rows with the clips' words, and translation rows that apertium made of them.
    std::set<std::string> shownWords;
    bool translatedRow = false;
    const LiveCaptionDisplayFrame* lastStopping = nullptr;
    for (const auto& frame : seenFrames) {
        for (const auto& row : frame.sourceTextTail) {
            shownWords.merge(endToEndWords(row.sourceText));
            if (!row.translatedText.empty() && row.translatedText != row.sourceText) translatedRow = true;
        }
        if (frame.sessionPhase == LiveSessionPhase::stopping) lastStopping = &frame;
    }
    EXPECT_GE(endToEndShared(shownWords, firstSaid), 3u) << ::testing::PrintToString(shownWords);
    EXPECT_GE(endToEndShared(shownWords, secondSaid), 3u) << ::testing::PrintToString(shownWords);
    EXPECT_TRUE(translatedRow);
    EXPECT_GE(updates, 1);

    // One M4A recording of 16 kHz mono, with its source, Spanish bilingual and word-timeline sidecars.
    std::vector<RecordingMetadata> entries;
    TaskHandle<std::vector<RecordingMetadata>> loading;
    onMain([&] { loading = spawn(main, catalog->load()); });
    ASSERT_TRUE(waitFor([&] { return loading.isDone(); })) << "the catalog did not load";
    entries = loading.result();
    ASSERT_EQ(entries.size(), 1u);
    const auto& entry = entries[0];
    EXPECT_EQ(entry.audioFormat.value_or(""), "m4a/aac");
    EXPECT_EQ(fs::path(entry.filePath).extension().string(), ".m4a");
    const auto probe = testing::probeAudio(entry.filePath);
    EXPECT_EQ(probe.count("sample_rate") ? probe.at("sample_rate") : "", "16000");
    EXPECT_EQ(probe.count("channels") ? probe.at("channels") : "", "1");
    const std::string source = TemporaryFolder::readAll(catalog->paths().transcriptURL(entry.id));
    const std::string bilingual = TemporaryFolder::readAll(catalog->paths().bilingualTranscriptURL(entry.id));
    EXPECT_GE(endToEndShared(endToEndWords(source), firstSaid), 3u) << source;
    EXPECT_GT(bilingual.size(), source.size()) << bilingual;
    bool spanishSaved = false;
    for (const auto& segment : committed()) {
        if (segment.translatedText && !segment.translatedText->empty() &&
            bilingual.find(*segment.translatedText) != std::string::npos) {
            spanishSaved = true;
        }
    }
    EXPECT_TRUE(spanishSaved) << bilingual;
    EXPECT_GT(fs::file_size(catalog->paths().wordTimelineURL(entry.id)), 2u);

    // The run's stop snapshot holds the rows the window showed when the session stopped.
    fs::path snapshotFile;
    for (const auto& run : fs::directory_iterator(LumenvalePaths::appSupportBase() / "Diagnostics")) {
        if (fs::exists(run.path() / "live-window-stop-snapshot.json")) {
            snapshotFile = run.path() / "live-window-stop-snapshot.json";
        }
    }
    ASSERT_FALSE(snapshotFile.empty());
    const auto snapshot = Json::parse(TemporaryFolder::readAll(snapshotFile));
    ASSERT_TRUE(snapshot.has_value());
    ASSERT_NE(lastStopping, nullptr);
    std::vector<std::pair<std::string, std::string>> units;
    for (const auto& unit : (*snapshot)["units"]) {
        units.emplace_back(unit.value("id", ""), unit.value("sourceText", ""));
    }
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& row : lastStopping->sourceTextTail) shown.emplace_back(row.id.uuidString(), row.sourceText);
    EXPECT_FALSE(units.empty());
    EXPECT_EQ(units, shown);
}

// Sentences with pauses between them are captioned as sentences, each translated while the session listens on.
TEST_F(LiveTranscriptStoreEndToEnd, EachSentenceIsTranslatedWhenItsPauseComes) {
    onMain([this] { store->startListening(LiveSessionControlTrigger::toolbarPill()); });
    ASSERT_TRUE(waitFor([this] { return phase() == LiveSessionPhase::listening; }));
    speakSentencesOneByOne(3);
    const auto segments = committed();
    ASSERT_GE(segments.size(), 3u);
    for (const auto& segment : segments) {
        ASSERT_FALSE(segment.sourceText.empty());
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(segment.sourceText.front()))) << segment.sourceText;
        EXPECT_EQ(segment.sourceText.back(), '.') << segment.sourceText;
    }
}

// With the low-latency preset, a sentence that a short pause has ended inside the running hypothesis is translated
// as a preview while the speech goes on, and shown before the sentence's row is committed.
TEST_F(LiveTranscriptStoreEndToEnd, TheLowLatencyPresetPreviewsASentenceBeforeItIsCommitted) {
    onMain([this] {
        settings->applyLowLatencyProfile();
        settings->translationBackend = std::string(TranslationSupport::apertiumBackendName);
        settings->translationTargetLanguage = std::string("es");
    });
    onMain([this] { store->startListening(LiveSessionControlTrigger::toolbarPill()); });
    ASSERT_TRUE(waitFor([this] { return phase() == LiveSessionPhase::listening; }));

    // Three sentences 0.32 s apart: long enough to end a sentence, shorter than the quiet that ends the recogniser's
    // utterance, so
    // each pause ends a sentence inside the running hypothesis once the next word is heard. (After a longer pause the
    // recogniser ends its utterance first and the sentence comes as a final: nothing is left to preview.) The
    // preview's chance is the short while until the sentence settles: on a loaded machine the sentence may be
    // committed before its preview is translated, and no preview can show. The speech is then played again, up to
    // three times; a preview that never shows still fails.
    constexpr int pauseFrames = 32;
    static_assert(pauseFrames >= AudioPauseMeter::minSentencePauseFrames + 2);
    ASSERT_GT(PocketSphinxDecoderPool::Search{}.quietEndFrames, pauseFrames + 2);
    constexpr std::size_t sentenceCount = 3;
    const auto wav = pulse.folder() / "sentences.wav";
    testing::writeWav(wav, spokenClips(0, sentenceCount, pauseFrames * AudioPauseMeter::frameSamples), 16000);
    std::vector<std::string> previews;
    bool shownBeforeCommit = false;
    for (int round = 0; round < 3 && !shownBeforeCommit; ++round) {
        std::set<Uuid> earlierRows;
        std::size_t firstFrame = 0;
        {
            std::lock_guard lock(mutex);
            firstFrame = frames.size();
        }
        for (const auto& segment : committed()) earlierRows.insert(segment.id);
        const auto roundRows = [&] {
            auto segments = committed();
            std::erase_if(segments, [&](const CaptionSegment& segment) { return earlierRows.contains(segment.id); });
            return segments;
        };

        ASSERT_TRUE(pulse.play(wav));
        for (std::size_t index = 0; index < sentenceCount; ++index) {
            const auto said = endToEndWords(clips[index].reference);
            ASSERT_TRUE(waitFor([&] {
                const auto rows = roundRows();
                return std::any_of(rows.begin(), rows.end(), [&](const CaptionSegment& row) {
                    return row.translatedText && !row.translatedText->empty() &&
                           endToEndShared(endToEndWords(row.sourceText), said) >= 3;
                });
            })) << "round "
                << round << ": sentence " << index
                << " was not translated: " << ::testing::PrintToString(committedWords());
        }

        std::vector<LiveCaptionDisplayFrame> seenFrames;
        {
            std::lock_guard lock(mutex);
            seenFrames.assign(frames.begin() + static_cast<std::ptrdiff_t>(firstFrame), frames.end());
        }
        const auto segments = roundRows();
        // A preview counts when the committed row of its sentence (the row of this round sharing the most words
        // with it) was not yet in the frame that showed it.
        for (const auto& frame : seenFrames) {
            const auto& source = frame.ghostTranslationSourceText;
            if (frame.ghostTranslationText.empty() || frame.ghostTranslationText == source) continue;
            previews.push_back(source + " -> " + frame.ghostTranslationText);
            const auto previewed = endToEndWords(source);
            const CaptionSegment* sentence = nullptr;
            std::size_t best = 2;
            for (const auto& segment : segments) {
                const auto shared = endToEndShared(endToEndWords(segment.sourceText), previewed);
                if (shared > best) {
                    best = shared;
                    sentence = &segment;
                }
            }
            if (!sentence) continue;
            const bool rowShown =
                std::any_of(frame.sourceTextTail.begin(), frame.sourceTextTail.end(),
                            [&](const LiveCaptionDisplaySegment& row) { return row.id == sentence->id; });
            if (!rowShown) shownBeforeCommit = true;
        }
    }
    EXPECT_TRUE(shownBeforeCommit) << "previews: " << ::testing::PrintToString(previews);
}

// Sound, exact zeros (nothing playing), speech, zeros, speech: every word of the live session's saved timeline lies
// where the recording holds it, as the same speech decoded alone places it, moved by where it begins in the recording.
TEST_F(LiveTranscriptStoreEndToEnd, LiveWordsStayOnTheRecordingsClockAcrossDigitalSilence) {
    ASSERT_GE(clips.size(), 4u);
    onMain([this] { settings->recordLosslessAudio = true; });
    std::vector<float> played;
    for (int i = 0; i < 8000; ++i) played.push_back(0.3f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 16000.0)));
    played.insert(played.end(), 36800, 0.0f);  // 2.3 s
    PocketSphinxDecoderPool pool{1};
    PocketSphinxSpeechBackend backend{pool};
    ManualExecutor tasks;
    std::vector<std::vector<EndToEndPlacedWord>> alone;
    std::vector<double> clipSeconds;
    for (const std::size_t index : {std::size_t{0}, std::size_t{3}}) {
        std::vector<float> clip;
        for (const auto sample : testing::withoutQuietEnds(clips[index].samples)) clip.push_back(sample / 32768.0f);
        const auto clipFile = pulse.folder() / ("alone-" + std::to_string(index) + ".wav");
        testing::writeWav(clipFile, clip, 16000);
        clipSeconds.push_back(static_cast<double>(clip.size()) / 16000.0);
        SpeechAnalyzerFileTranscriber::Environment environment{
            backend, tasks, ThreadPool::shared(), SystemClock::shared(), {}};
        auto decoding = spawn(
            tasks, SpeechAnalyzerFileTranscriber::transcribe(environment, clipFile.string(), "en-US", std::nullopt));
        ASSERT_TRUE(waitFor([&] {
            tasks.runUntilIdle();
            return decoding.isDone();
        }));
        auto& words = alone.emplace_back();
        for (const auto& segment : decoding.result().segments) {
            for (const auto& word : segment.words) words.push_back({endToEndSpelling(word.text), word.start});
        }
        ASSERT_FALSE(words.empty());
        played.insert(played.end(), clip.begin(), clip.end());
        played.insert(played.end(), 48000, 0.0f);  // 3 s
    }
    const auto wav = pulse.folder() / "silences.wav";
    testing::writeWav(wav, played, 16000);

    onMain([this] { store->startListening(LiveSessionControlTrigger::toolbarPill()); });
    ASSERT_TRUE(waitFor([this] { return phase() == LiveSessionPhase::listening; }));
    ASSERT_TRUE(pulse.play(wav));
    ASSERT_TRUE(waitFor([&] {
        const auto heard = committedWords();
        return endToEndShared(heard, endToEndWords(clips[3].reference)) >= 3;
    })) << "the second clip's final did not arrive";
    onMain([this] { store->stopListening(LiveSessionControlTrigger::toolbarPill()); });
    ASSERT_TRUE(waitFor([this] { return phase() == LiveSessionPhase::idle; }));

    TaskHandle<std::vector<RecordingMetadata>> loading;
    onMain([&] { loading = spawn(main, catalog->load()); });
    ASSERT_TRUE(waitFor([&] { return loading.isDone(); }));
    const auto entries = loading.result();
    ASSERT_EQ(entries.size(), 1u);
    const auto onsets = endToEndOnsetsAfterZeros(endToEndRecordedSamples(entries[0].filePath), 1.0);
    // The tone (whose first milliseconds the stream's start may cut) and the two clips, each after exact zeros.
    ASSERT_EQ(onsets.size(), 3u);
    // The recording holds the zeros between the clips as they were played.
    EXPECT_NEAR(onsets[2] - onsets[1], clipSeconds[0] + 3.0, 0.02);

    const auto timeline = RecordingCatalog::readWordTimeline(catalog->paths().wordTimelineURL(entries[0].id));
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->timingKind, "audioWord");
    std::vector<EndToEndPlacedWord> live;
    for (const auto& word : timeline->words) live.push_back({endToEndSpelling(word.w), word.t});
    std::vector<EndToEndPlacedWord> expected;
    for (std::size_t clip = 0; clip < alone.size(); ++clip) {
        for (const auto& word : alone[clip]) expected.push_back({word.spelling, onsets[clip + 1] + word.time});
    }
    const auto pairs = endToEndAlignedWords(live, expected);
    EXPECT_GE(pairs.size() * 3, expected.size() * 2) << "the live session heard too few of the words";
    for (const auto& [heard, placed] : pairs) {
        EXPECT_NEAR(heard.time, placed.time, 0.1) << heard.spelling;
    }
}

}  // namespace
}  // namespace lumenvale
