#include <gtest/gtest.h>
#include <pocketsphinx.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <future>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <utility>

#include "Core/Speech/RecogniserFinalReconciler.hpp"
#include "Platform/Speech/AudioPauseMeter.hpp"
#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechAnalyzer.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Speech/PocketSphinxWordPaths.hpp"
#include "Platform/Speech/SpeechAnalyzerError.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/BareEngineDecode.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Platform/Speech/SpokenText.hpp"
#include "Tests/Support/MusicBed.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/WordErrorRate.hpp"

namespace lumenvale {
namespace {

using namespace std::chrono_literals;

SpeechTranscriberConfiguration fullConfiguration(std::string locale = "en-US") {
    SpeechTranscriberConfiguration configuration;
    configuration.localeIdentifier = std::move(locale);
    configuration.volatileResults = true;
    configuration.fastResults = true;
    configuration.audioTimeRange = true;
    configuration.transcriptionConfidence = true;
    configuration.alternativeTranscriptions = true;
    return configuration;
}

// Waits for one completion of the analyser's thread; decoding a long clip in a Debug build on a loaded machine takes
// minutes.
std::exception_ptr await(const std::function<void(SpeechAnalyzer::Completion)>& call) {
    auto promise = std::make_shared<std::promise<std::exception_ptr>>();
    auto future = promise->get_future();
    call([promise](std::exception_ptr error) { promise->set_value(error); });
    if (future.wait_for(180s) != std::future_status::ready) {
        ADD_FAILURE() << "the analyser did not answer";
        return nullptr;
    }
    return future.get();
}

// Collects every result until the sequence ends. The analyser's thread delivers the end and then notifies, so a
// collector is declared before its analyser: the analyser's destruction joins that thread first.
class ResultCollector {
public:
    void collect(std::shared_ptr<SpeechResultStream> stream) {
        stream_ = std::move(stream);
        pull();
    }

    std::vector<SpeechTranscriptionResult> waitForEnd() {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, 180s, [&] { return ended_; })) << "results never ended";
        return results_;
    }

private:
    void pull() {
        stream_->next([this](SpeechResultStream::Element element) {
            {
                std::lock_guard lock(mutex_);
                if (element.value) {
                    results_.push_back(std::move(*element.value));
                } else {
                    ended_ = true;
                }
            }
            changed_.notify_all();
            if (element.value) pull();
        });
    }

    std::shared_ptr<SpeechResultStream> stream_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SpeechTranscriptionResult> results_;
    bool ended_ = false;
};

// Feeds a clip in 10 ms buffers, as live capture would.
void feed(AnalyzerInputStream& input, const std::vector<std::int16_t>& samples, std::size_t chunk = 160) {
    for (std::size_t offset = 0; offset < samples.size(); offset += chunk) {
        AnalyzerInput batch;
        batch.format = PocketSphinxSpeechAnalyzer::audioFormat();
        const auto end = std::min(samples.size(), offset + chunk);
        batch.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(offset),
                             samples.begin() + static_cast<std::ptrdiff_t>(end));
        input.yield(std::move(batch));
    }
}

// One whole session over the samples fed in `chunk`-sample batches, on a decoder of `pool`: every result.
// `beforeFeeding` acts on the started analyser before any audio goes in.
std::vector<SpeechTranscriptionResult> sessionResults(
    PocketSphinxDecoderPool& pool, const std::vector<std::int16_t>& samples, std::size_t chunk,
    const std::function<void(SpeechAnalyzer&)>& beforeFeeding = {},
    const SpeechTranscriberConfiguration& configuration = fullConfiguration()) {
    ResultCollector collector;
    PocketSphinxSpeechAnalyzer analyzer(configuration, *SpeechModelTable::modelFor("en-US"), pool);
    collector.collect(analyzer.results());
    auto input = std::make_shared<AnalyzerInputStream>();
    EXPECT_EQ(await([&](auto done) { analyzer.prepareToAnalyze(std::nullopt, done); }), nullptr);
    EXPECT_EQ(await([&](auto done) { analyzer.start(input, done); }), nullptr);
    if (beforeFeeding) beforeFeeding(analyzer);
    feed(*input, samples, chunk);
    input->finish();
    EXPECT_EQ(await([&](auto done) { analyzer.finalizeAndFinishThroughEndOfInput(done); }), nullptr);
    return collector.waitForEnd();
}

// Faint noise, none of it speech.
std::vector<std::int16_t> faintNoise(double seconds) {
    std::vector<std::int16_t> samples;
    std::uint32_t noise = 12345;
    for (int i = 0; i < static_cast<int>(seconds * 16000); ++i) {
        noise = noise * 1664525u + 1013904223u;
        samples.push_back(static_cast<std::int16_t>(static_cast<int>(noise >> 26) - 32));
    }
    return samples;
}

std::vector<SpeechTranscriptionResult> finalsOf(std::vector<SpeechTranscriptionResult> results) {
    std::erase_if(results, [](const auto& result) { return !result.isFinal; });
    return results;
}

TEST(PocketSphinxSpeechAnalyzer, LiveClipGivesVolatileThenFinalResultsWithIncreasingWordTimes) {
    const auto samples =
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0870.wav");
    ASSERT_GT(samples.size(), 16000u);
    const double clipSeconds = static_cast<double>(samples.size()) / 16000.0;

    PocketSphinxSpeechBackend backend;
    const auto configuration = fullConfiguration();
    ASSERT_EQ(backend.bestAvailableAudioFormat(configuration), PocketSphinxSpeechAnalyzer::audioFormat());
    ResultCollector collector;
    auto analyzer = backend.makeAnalyzer(configuration);
    collector.collect(analyzer->results());
    auto input = std::make_shared<AnalyzerInputStream>();

    ASSERT_EQ(await([&](auto done) { analyzer->prepareToAnalyze(PocketSphinxSpeechAnalyzer::audioFormat(), done); }),
              nullptr);
    ASSERT_EQ(await([&](auto done) { analyzer->start(input, done); }), nullptr);
    feed(*input, samples);
    input->finish();
    ASSERT_EQ(await([&](auto done) { analyzer->finalizeAndFinishThroughEndOfInput(done); }), nullptr);
    const auto results = collector.waitForEnd();

    std::size_t volatiles = 0, finals = 0;
    double lastFinalEnd = 0;
    for (const auto& result : results) {
        ASSERT_FALSE(result.runs.empty());
        (result.isFinal ? finals : volatiles) += 1;
        EXPECT_EQ(result.plainText().find('('), std::string::npos) << result.plainText();
        EXPECT_EQ(result.plainText().find('<'), std::string::npos) << result.plainText();
        double previousStart = -1;
        for (const auto& run : result.runs) {
            ASSERT_TRUE(run.audioTimeRange) << run.text;
            EXPECT_GE(run.audioTimeRange->start, previousStart);
            EXPECT_LE(run.audioTimeRange->start, run.audioTimeRange->end);
            EXPECT_LE(run.audioTimeRange->end, clipSeconds + 0.05);
            EXPECT_EQ(run.confidence.has_value(), result.isFinal);
            if (run.confidence) {
                EXPECT_TRUE(*run.confidence >= 0 && *run.confidence <= 1);
            }
            previousStart = run.audioTimeRange->start;
        }
        if (result.isFinal) {
            EXPECT_GE(result.runs.front().audioTimeRange->start, lastFinalEnd - 1e-9);
            lastFinalEnd = result.runs.back().audioTimeRange->end;
        }
    }
    EXPECT_GT(volatiles, 3u);
    EXPECT_GE(finals, 1u);
    EXPECT_TRUE(results.back().isFinal);
    // Words of the transcription that even a rough decode of this clip finds.
    std::string all;
    for (const auto& result : results) {
        if (result.isFinal) all += " " + result.plainText() + " ";
    }
    EXPECT_NE(all.find(" john "), std::string::npos) << all;
    EXPECT_NE(all.find(" consider "), std::string::npos) << all;
}

TEST(PocketSphinxSpeechAnalyzer, FinalizeSettlesTheUtteranceOnceItsAudioIsHeard) {
    const auto samples =
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0920.wav");
    ASSERT_GT(samples.size(), 3u * 16000u);
    PocketSphinxSpeechBackend backend;
    ResultCollector collector;
    auto analyzer = backend.makeAnalyzer(fullConfiguration("en-GB"));
    collector.collect(analyzer->results());
    auto input = std::make_shared<AnalyzerInputStream>();
    ASSERT_EQ(await([&](auto done) { analyzer->prepareToAnalyze(std::nullopt, done); }), nullptr);
    ASSERT_EQ(await([&](auto done) { analyzer->start(input, done); }), nullptr);

    // Half the clip, then a finalisation through 2.5 s: a final must come without any pause in the speech.
    std::vector<std::int16_t> firstHalf(samples.begin(), samples.begin() + 3 * 16000);
    feed(*input, firstHalf, 1360);
    ASSERT_EQ(await([&](auto done) { analyzer->finalize(2.5, done); }), nullptr);
    analyzer->cancelAndFinishNow([] {});
    const auto results = collector.waitForEnd();
    ASSERT_FALSE(results.empty());
    const auto final = std::find_if(results.begin(), results.end(), [](const auto& r) { return r.isFinal; });
    ASSERT_NE(final, results.end());
    EXPECT_LE(final->runs.back().audioTimeRange->end, 3.0 + 1e-9);
    // Cut in running speech: the sentence goes on, so no mark.
    EXPECT_NE(final->plainText().back(), '.') << final->plainText();
}

TEST(PocketSphinxSpeechAnalyzer, FinalisationCutsAtAPauseNearItsTimeRatherThanInsideAWord) {
    // "he was not | an ill disposed young man": the reader pauses after "not" (about 1.0 s to 1.1 s) and says
    // "disposed" from about 1.45 s to 2.1 s. Said first, its final is a decode of the words before the cut again;
    // said after other speech, the running decode's words before the cut.
    const auto clip =
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0880.wav");
    auto earlier =
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0870.wav");
    const auto pause = faintNoise(1.0);
    earlier.insert(earlier.end(), pause.begin(), pause.end());
    for (const auto& before : {std::vector<std::int16_t>{}, earlier}) {
        const double offset = static_cast<double>(before.size()) / 16000.0;
        auto samples = before;
        samples.insert(samples.end(), clip.begin(), clip.end());
        PocketSphinxDecoderPool pool(1);
        std::promise<std::exception_ptr> finalized;
        auto finals = finalsOf(sessionResults(pool, samples, 1360, [&](SpeechAnalyzer& analyzer) {
            analyzer.finalize(offset + 1.8, [&](std::exception_ptr error) { finalized.set_value(error); });
        }));
        EXPECT_EQ(finalized.get_future().get(), nullptr);
        const auto earlierFinals =
            std::erase_if(finals, [&](const auto& final) { return final.runs.back().audioTimeRange->end <= offset; });
        EXPECT_EQ(earlierFinals > 0, !before.empty());
        ASSERT_EQ(finals.size(), 2u) << offset;
        const double cut = finals[0].runs.back().audioTimeRange->end;
        EXPECT_LT(cut, offset + 1.3) << finals[0].plainText();
        EXPECT_GE(finals[1].runs.front().audioTimeRange->start, cut) << finals[1].plainText();
        // The reader's short pause inside the sentence is a place to cut between words but not the sentence's
        // end: the next final goes on with it, and the words after the cut are not said twice.
        EXPECT_EQ(finals[0].plainText(), "He was not") << offset;
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(finals[1].plainText().front()))) << finals[1].plainText();
        const auto after = testing::lowerCasedWords(finals[1].plainText());
        EXPECT_EQ(std::count(after.begin(), after.end(), "not"), 0) << finals[1].plainText();
        EXPECT_NE(finals[1].plainText().find("young man"), std::string::npos) << finals[1].plainText();
    }
}

// The clip without its quiet ends.
std::vector<std::int16_t> spokenPart(const char* clip) {
    return testing::withoutQuietEnds(testing::readWavSamples(std::string(testing::librivoxDir()) +
                                                             "sense_and_sensibility_01_austen_64kb-" + clip + ".wav"));
}

// Seconds of audio the pool's one decoder has decoded since it was loaded.
double decodedSeconds(PocketSphinxDecoderPool& pool) {
    auto lease = pool.acquire(*SpeechModelTable::modelFor("en-US"));
    double speech = 0, cpu = 0, wall = 0;
    ps_get_all_time(lease->decoder(), &speech, &cpu, &wall);
    return speech;
}

TEST(PocketSphinxSpeechAnalyzer, AFirstUtteranceThatSettlesItsMeanIsNotDecodedAgainAtItsEnd) {
    // About 12 s of speech, then quiet: the session's first utterance. Its running decode hears the speech once,
    // and the part before its mean settled a second time; decoding the whole utterance again once it has ended would
    // make that twice the speech, all of it after the pause.
    auto samples = spokenPart("0870");
    const auto more = spokenPart("0920");
    samples.insert(samples.end(), more.begin(), more.end());
    const double speechSeconds = static_cast<double>(samples.size()) / 16000.0;
    samples.insert(samples.end(), 16000, 0);
    PocketSphinxDecoderPool pool(1);
    const double before = decodedSeconds(pool);
    const auto finals = finalsOf(sessionResults(pool, samples, 1360));
    EXPECT_LT(decodedSeconds(pool) - before, 1.5 * speechSeconds);
    ASSERT_FALSE(finals.empty());
    // The restarted decode times its words from the utterance's start, and recognises them.
    EXPECT_LT(finals.front().runs.front().audioTimeRange->start, 0.5) << finals.front().plainText();
    std::string text;
    for (const auto& final : finals) text += final.plainText() + " ";
    for (const char* words : {"leisure to consider", "more respectable"}) {
        EXPECT_NE(text.find(words), std::string::npos) << text;
    }
}

// White noise `below` dB under the speech's level (the mean power of its louder half of 10 ms frames) over all of
// the samples.
void addNoiseBelowSpeech(std::vector<std::int16_t>& samples, double below) {
    std::vector<double> frames;
    for (std::size_t at = 0; at + 160 <= samples.size(); at += 160) {
        double energy = 0;
        for (std::size_t i = at; i < at + 160; ++i) energy += static_cast<double>(samples[i]) * samples[i];
        frames.push_back(energy / 160);
    }
    std::sort(frames.begin(), frames.end());
    double loud = 0;
    for (std::size_t i = frames.size() / 2; i < frames.size(); ++i) loud += frames[i];
    loud /= static_cast<double>(frames.size() - frames.size() / 2);
    const double deviation = std::sqrt(loud / std::pow(10.0, below / 10));
    std::uint32_t state = 99;
    for (auto& sample : samples) {
        double sum = 0;  // twelve uniform draws: close to a normal one
        for (int k = 0; k < 12; ++k) {
            state = state * 1664525u + 1013904223u;
            sum += static_cast<double>(state >> 8) / 16777216.0;
        }
        sample = static_cast<std::int16_t>(std::clamp(sample + (sum - 6) * deviation, -32768.0, 32767.0));
    }
}

// Clips without their quiet ends, each followed by its count of quiet samples, under `noiseBelow` dB of noise (none
// at 0).
std::vector<std::int16_t> clipsWithPauses(std::initializer_list<std::pair<const char*, std::size_t>> parts,
                                          double noiseBelow) {
    std::vector<std::int16_t> samples;
    for (const auto& [clip, quiet] : parts) {
        const auto part = spokenPart(clip);
        samples.insert(samples.end(), part.begin(), part.end());
        samples.insert(samples.end(), quiet, 0);
    }
    if (noiseBelow > 0) addNoiseBelowSpeech(samples, noiseBelow);
    return samples;
}

// The session's sentences over three clips, with `noiseBelow` dB of noise under them (none at 0): a second of quiet
// after the first, `pause` samples after the second (long enough to end a sentence). A pause shorter than the quiet
// that ends an utterance stays inside one utterance and its running hypotheses.
void expectSentencesAtPauses(double noiseBelow, std::size_t pause) {
    PocketSphinxDecoderPool pool(1);
    const bool pauseInsideUtterance =
        pause < static_cast<std::size_t>(pool.search().quietEndFrames) * AudioPauseMeter::frameSamples;
    const auto samples = clipsWithPauses({{"0880", 16000}, {"0930", pause}, {"0890", 16000}}, noiseBelow);
    const auto results = sessionResults(pool, samples, 160);
    std::string text;
    std::string endedInsideHypothesis;
    for (const auto& result : results) {
        const auto plain = result.plainText();
        if (!result.isFinal) {
            // Its end is still open; a sentence a pause ended inside it is complete.
            EXPECT_NE(plain.back(), '.') << "a running hypothesis ends with a mark: " << plain;
            const auto mark = plain.find(". ");
            if (mark != std::string::npos && std::isupper(static_cast<unsigned char>(plain[mark + 2]))) {
                endedInsideHypothesis = plain;
            }
            continue;
        }
        text += (text.empty() ? "" : " ") + plain;
        // A mark joins its word's run.
        for (const auto& run : result.runs) EXPECT_EQ(run.text.find(". "), std::string::npos) << run.text;
    }
    std::vector<std::string> sentences;
    for (std::size_t start = 0; start < text.size();) {
        const auto stop = text.find(". ", start);
        sentences.push_back(text.substr(start, stop == std::string::npos ? std::string::npos : stop + 1 - start));
        start = stop == std::string::npos ? text.size() : stop + 2;
    }
    ASSERT_EQ(sentences.size(), 3u) << text;
    for (const auto& sentence : sentences) {
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(sentence.front()))) << text;
        EXPECT_EQ(sentence.back(), '.') << text;
    }
    if (pauseInsideUtterance) {
        EXPECT_NE(endedInsideHypothesis, "") << "no running hypothesis showed a sentence ended inside it";
    }
    // Noise costs the recogniser words, not the sentence ends; the words are checked on the clean audio.
    if (noiseBelow > 0) return;
    EXPECT_NE(sentences[0].find("young man."), std::string::npos) << text;
    EXPECT_NE(sentences[1].find("He might even have been made"), std::string::npos) << text;
    if (pauseInsideUtterance) {
        EXPECT_NE(endedInsideHypothesis.find("amiable"), std::string::npos)
            << "no running hypothesis showed the second sentence ended: " << endedInsideHypothesis;
    }
}

TEST(PocketSphinxSpeechAnalyzer, SentencesEndWithAFullStopAtTheirPauseAndStartWithACapital) {
    // Clean, and under noise 20 dB below the speech, which fills the pauses; a pause of 0.45 s, which ends the
    // utterance, and one of 0.32 s, which ends the sentence inside it.
    for (const std::size_t pause : {7200, 5120}) {
        for (const double noiseBelow : {0.0, 20.0}) {
            SCOPED_TRACE(::testing::Message() << "pause " << pause << ", noise " << noiseBelow);
            expectSentencesAtPauses(noiseBelow, pause);
        }
    }
}

TEST(PocketSphinxSpeechAnalyzer, SoftSoundsUnderNoiseDoNotEndASentence) {
    // Synthetic sentences full of stop consonants, 0.45 s apart, under noise 20 dB below the speech, where the
    // detector takes soft sounds for non-speech for a while: every sentence ends at its own pause, none inside.
    TemporaryFolder folder;
    std::vector<std::int16_t> samples(8000, 0);
    for (const char* sentence : testing::sentencesWithClosures) {
        std::vector<std::int16_t> spoken;
        for (const float sample : testing::espeakSpeech(sentence, folder.path())) {
            spoken.push_back(static_cast<std::int16_t>(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
        }
        ASSERT_FALSE(spoken.empty()) << "espeak-ng did not speak";
        const auto speech = testing::withoutQuietEnds(spoken);
        samples.insert(samples.end(), speech.begin(), speech.end());
        samples.insert(samples.end(), 7200, 0);
    }
    samples.insert(samples.end(), 16000, 0);
    addNoiseBelowSpeech(samples, 20);
    PocketSphinxDecoderPool pool(1);
    std::string text;
    for (const auto& final : finalsOf(sessionResults(pool, samples, 1360))) {
        text += (text.empty() ? "" : " ") + final.plainText();
    }
    std::size_t ends = 0;
    for (std::size_t at = text.find(". "); at != std::string::npos; at = text.find(". ", at + 2)) ++ends;
    EXPECT_EQ(ends + 1, std::size(testing::sentencesWithClosures)) << text;
    EXPECT_EQ(text.back(), '.') << text;
}

TEST(PocketSphinxSpeechAnalyzer, AFinalisationInsideASentencesPauseEndsTheSentenceThere) {
    // Two sentences 0.45 s apart; the caller finalises in the pause, before the detector would end the utterance.
    // Under noise the decoder stretches the words over the pause, leaving no filler in it.
    const double pauseStart = static_cast<double>(spokenPart("0930").size()) / 16000;
    for (const double noiseBelow : {0.0, 20.0}) {
        SCOPED_TRACE(noiseBelow);
        const auto samples = clipsWithPauses({{"0880", 16000}, {"0930", 7200}, {"0890", 16000}}, noiseBelow);
        PocketSphinxDecoderPool pool(1);
        const auto finals = finalsOf(sessionResults(pool, samples, 1360, [&](SpeechAnalyzer& analyzer) {
            analyzer.finalize(pauseStart + 0.2, [](std::exception_ptr) {});
        }));
        ASSERT_GE(finals.size(), 2u);
        const auto text = finals[0].plainText();
        EXPECT_EQ(text.back(), '.') << text;
        EXPECT_LT(finals[0].runs.back().audioTimeRange->end, pauseStart + 0.45) << text;
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(finals[1].plainText().front()))) << finals[1].plainText();
    }
}

TEST(PocketSphinxSpeechAnalyzer, AFinalisationChangesWhereFinalsEndNotWhatIsHeardOrSearched) {
    // "He was not ... young man", a second of quiet, "he might even have been made amiable himself", 0.45 s of quiet
    // (no end of speech for a detector that holds speech 0.5 s), "unless to be rather cold hearted ...". Finalised in
    // the pause or just after it, where the decoder may lay the next sentence's first word over the pause's end.
    const PocketSphinxDecoderPool::Search holdingOverThePause{.speechHoldFrames = 50, .quietEndFrames = 50};
    const double pauseStart =
        static_cast<double>(spokenPart("0880").size() + 16000 + spokenPart("0930").size()) / 16000;
    const double pauseEnd = pauseStart + 0.45;
    const auto wordsOf = [](const std::vector<SpeechTranscriptionResult>& finals) {
        std::string text;
        for (const auto& final : finals) text += final.plainText() + " ";
        return testing::lowerCasedWords(text);
    };
    for (const double noiseBelow : {0.0, 20.0}) {
        const auto samples = clipsWithPauses({{"0880", 16000}, {"0930", 7200}, {"0890", 16000}}, noiseBelow);
        PocketSphinxDecoderPool unfinalisedPool(1, holdingOverThePause);
        const double unfinalisedBefore = decodedSeconds(unfinalisedPool);
        finalsOf(sessionResults(unfinalisedPool, samples, 1360));
        const double searched = decodedSeconds(unfinalisedPool) - unfinalisedBefore;
        std::optional<std::vector<std::string>> heard;
        for (const double at : {pauseStart + 0.2, pauseEnd + 0.05, pauseEnd + 0.35}) {
            SCOPED_TRACE(::testing::Message() << "noise " << noiseBelow << " dB under, finalised at " << at);
            PocketSphinxDecoderPool pool(1, holdingOverThePause);
            const double before = decodedSeconds(pool);
            const auto finals = finalsOf(sessionResults(pool, samples, 1360, [&](SpeechAnalyzer& analyzer) {
                analyzer.finalize(at, [](std::exception_ptr) {});
            }));
            // Nothing after the cut is searched again, so no word is heard twice, and the words do not depend on
            // where the cut fell.
            EXPECT_NEAR(decodedSeconds(pool) - before, searched, 0.011);
            if (!heard) heard = wordsOf(finals);
            EXPECT_EQ(wordsOf(finals), *heard);
            // The final ends at the sentence's pause; the next sentence's first word opens the next one.
            const auto ended = std::find_if(finals.begin(), finals.end(), [&](const auto& final) {
                return final.runs.back().audioTimeRange->end > pauseStart - 1.0;
            });
            ASSERT_TRUE(ended != finals.end() && ended + 1 != finals.end());
            const auto text = ended->plainText();
            EXPECT_EQ(text.back(), '.') << text;
            EXPECT_LT(ended->runs.back().audioTimeRange->end, (pauseStart + pauseEnd) / 2) << text;
            const auto next = (ended + 1)->plainText();
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(next.front()))) << next;
            EXPECT_GT((ended + 1)->runs.front().audioTimeRange->start, pauseStart) << next;
        }
    }
}

TEST(PocketSphinxSpeechAnalyzer, LaterUtterancesSearchWhatTheBareEngineSearches) {
    // Three sentences, each followed by a second of quiet; the first is long enough to settle its mean. Once the
    // first has ended, the analyser searches the audio of the other two as the engine alone does over the stream,
    // in 10 ms steps with an utterance ended where its detector leaves speech, and no frame more. (The analyser's
    // utterances end there too here: the quiet after them does not end them sooner.)
    for (const double noiseBelow : {0.0, 20.0}) {
        SCOPED_TRACE(::testing::Message() << "noise " << noiseBelow << " dB under");
        const auto samples = clipsWithPauses({{"0870", 16000}, {"0930", 16000}, {"0890", 16000}}, noiseBelow);
        const auto firstSentence = std::vector<std::int16_t>(
            samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(spokenPart("0870").size() + 16000));
        PocketSphinxDecoderPool pool(1, {.quietEndFrames = std::numeric_limits<int>::max()});

        std::vector<testing::BareEngineUtterance> engine;
        {
            auto lease = pool.acquire(*SpeechModelTable::modelFor("en-US"));
            engine = testing::bareEngineDecode(lease->decoder(), samples);
        }
        ASSERT_EQ(engine.size(), 4u);  // the three sentences, and the quiet after the last

        double before = decodedSeconds(pool);
        sessionResults(pool, firstSentence, 1360);
        const double first = decodedSeconds(pool) - before;
        before = decodedSeconds(pool);
        const auto finals = finalsOf(sessionResults(pool, samples, 1360));
        const double all = decodedSeconds(pool) - before;
        EXPECT_EQ(finals.size(), 3u);
        EXPECT_NEAR(all - first, engine[1].searched + engine[2].searched, 0.011);
    }
}

TEST(PocketSphinxSpeechAnalyzer, ConfidencesAreOnARecognisersScaleSoTheReconcilerKeepsTheWholeDecode) {
    using Analyzer = PocketSphinxSpeechAnalyzer;
    EXPECT_EQ(Analyzer::calibratedConfidence(0), 0);
    EXPECT_EQ(Analyzer::calibratedConfidence(std::nan("")), 0);
    double previous = 0;
    for (const double posterior : {0.0001, 0.001, 0.016, 0.062, 0.3, 1.0, 1.0004}) {
        const double confidence = Analyzer::calibratedConfidence(posterior);
        EXPECT_GE(confidence, previous) << posterior;
        EXPECT_LE(confidence, 1) << posterior;
        previous = confidence;
    }
    // The usual lowest posterior of an utterance (0.016 on synthetic speech) is no "very low" confidence, and a
    // sure word is more likely right than wrong.
    EXPECT_GT(Analyzer::calibratedConfidence(0.016), 0.12);
    EXPECT_GT(Analyzer::calibratedConfidence(1.0), 0.6);
    EXPECT_LT(Analyzer::calibratedConfidence(0.001), 0.05);

    // A re-decode that differs from the running hypothesis stays the final: with the usual lowest posterior, and
    // with the rarest one a long re-decode of synthetic speech gave (one word at 0.0027 among 37).
    struct Case {
        const char* final;
        std::int64_t finalWords;
        double lowestPosterior;
        const char* partial;
        std::int64_t partialWords;
    };
    for (const Case& each : {
             Case{"My brother likes to read books about history.", 8, 0.016,
                  "my mother bikes the red box a bit his tree", 10},
             Case{"The league's a series like in the morning. And the scrabble and increase or where. Some of them "
                  "read the new bond airflow. On earth will tell them that window and seeing. That and and. When the.",
                  37, 0.0027,
                  "But to you eat eggs like in the morning many people travel to the degree forward so montgomery "
                  "that new bond airflow bothered look how that window and think about that do not and when that we "
                  "are right",
                  47},
         }) {
        RecogniserFinalReconcileCandidate final, partial;
        final.isFinal = true;
        final.text = each.final;
        final.wordCount = each.finalWords;
        final.minConfidence = Analyzer::calibratedConfidence(each.lowestPosterior);
        partial.text = each.partial;
        partial.wordCount = each.partialWords;
        const auto outcome = RecogniserFinalReconciler::reconcile(final, partial, std::nullopt);
        EXPECT_EQ(outcome.record.decision, RecogniserFinalReconcileDecisionRecord::Decision::useFinal)
            << each.lowestPosterior << ": " << outcome.record.reasons.front();
    }
}

TEST(PocketSphinxSpeechAnalyzer, CancelledAudioDropsTheWordsBeforeIt) {
    const auto samples =
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0890.wav");
    PocketSphinxDecoderPool pool(1);
    const auto results = sessionResults(pool, samples, 1360, [](SpeechAnalyzer& analyzer) {
        std::promise<void> cancelled;
        analyzer.cancelAnalysis(2.0, [&] { cancelled.set_value(); });
        ASSERT_EQ(cancelled.get_future().wait_for(180s), std::future_status::ready);
    });
    ASSERT_FALSE(results.empty());
    for (const auto& result : results) {
        for (const auto& run : result.runs) EXPECT_GT(run.audioTimeRange->end, 2.0) << run.text;
    }
}

TEST(PocketSphinxSpeechAnalyzer, ResultsDependNeitherOnEarlierSessionsNorFinalsOnBatchSizes) {
    const auto clip =
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0890.wav");
    const auto other =
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0870.wav");
    // One decoder for every session: each would start where the previous one left it unless it were reset.
    PocketSphinxDecoderPool pool(1);
    const auto first = sessionResults(pool, clip, 1360);
    const auto finals = finalsOf(first);
    ASSERT_FALSE(finals.empty());
    EXPECT_FALSE(finalsOf(sessionResults(pool, other, 1360)).empty());
    EXPECT_EQ(sessionResults(pool, clip, 1360), first);              // after other speech, partials included
    EXPECT_EQ(finalsOf(sessionResults(pool, clip, 160)), finals);    // 10 ms capture buffers
    EXPECT_EQ(finalsOf(sessionResults(pool, clip, 16000)), finals);  // the file mode's one-second pieces

    // After a first utterance the running decode gives the finals: they do not depend on batch sizes either.
    auto twoUtterances = other;
    const auto pause = faintNoise(1.0);
    twoUtterances.insert(twoUtterances.end(), pause.begin(), pause.end());
    twoUtterances.insert(twoUtterances.end(), clip.begin(), clip.end());
    const auto twoFinals = finalsOf(sessionResults(pool, twoUtterances, 1360));
    ASSERT_GE(twoFinals.size(), 2u);
    EXPECT_EQ(finalsOf(sessionResults(pool, twoUtterances, 160)), twoFinals);
    EXPECT_EQ(finalsOf(sessionResults(pool, twoUtterances, 16000)), twoFinals);
}

// A recording transcribed with no deadline is read as the search's own words of each whole utterance, which erred
// least on the clips (the lattice's best path, which live finals read, erred more), with their confidences.
TEST(PocketSphinxSpeechAnalyzer, ARecordingWithNoDeadlineIsReadAsTheSearchsOwnWordsOfEachWholeUtterance) {
    PocketSphinxDecoderPool pool(1);
    auto configuration = fullConfiguration();
    configuration.withoutDeadline = true;
    for (const auto& clip : testing::librivoxClips()) {
        SCOPED_TRACE(clip.id);
        std::string expected;
        {
            auto lease = pool.acquire(*SpeechModelTable::modelFor("en-US"));
            ps_start_stream(lease->decoder());
            ps_start_utt(lease->decoder());
            ps_process_raw(lease->decoder(), clip.samples.data(), clip.samples.size(), FALSE, TRUE);
            expected = testing::spokenText(PocketSphinxWordPaths::searchPath(lease->decoder()));
            ps_end_utt(lease->decoder());
        }
        const auto finals = finalsOf(sessionResults(pool, clip.samples, 16000, {}, configuration));
        ASSERT_FALSE(finals.empty());
        std::string heard;
        for (const auto& final : finals) {
            heard += final.plainText() + " ";
            for (const auto& run : final.runs) EXPECT_TRUE(run.confidence) << run.text;
        }
        EXPECT_EQ(testing::lowerCasedWords(heard), testing::lowerCasedWords(expected));
    }
}

// Each decoder holds ~90 MB: overlapping loans (a session while the last recording is transcribed again) each get
// their own, and once both are back only one stays loaded.
TEST(PocketSphinxDecoderPool, OverlappingLoansEachGetADecoderAndOnlyOneStaysLoaded) {
    const auto model = *SpeechModelTable::modelFor("en-US");
    PocketSphinxDecoderPool pool;
    ASSERT_TRUE(pool.warm(model));
    EXPECT_EQ(pool.idleCount(), 1u);
    auto live = pool.acquire(model);
    auto refinement = pool.acquire(model);
    ASSERT_TRUE(live && refinement);
    EXPECT_NE(live->decoder(), refinement->decoder());
    EXPECT_EQ(pool.idleCount(), 0u);
    const auto kept = live->decoder();
    live.reset();
    refinement.reset();
    EXPECT_EQ(pool.idleCount(), 1u);
    // The next loan takes the one kept, loading nothing.
    auto next = pool.acquire(model);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->decoder(), kept);
    EXPECT_EQ(pool.idleCount(), 0u);
}

TEST(PocketSphinxSpeechAnalyzer, SpeechAfterALongQuietIsDecodedAndTimedFromTheSessionStart) {
    const auto clip =
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0880.wav");
    ASSERT_GT(clip.size(), 16000u);
    // 40 s of faint noise first: more than an utterance may hold, none of it speech.
    constexpr double quietSeconds = 40;
    auto samples = faintNoise(quietSeconds);
    samples.insert(samples.end(), clip.begin(), clip.end());
    PocketSphinxDecoderPool pool(1);
    const auto finals = finalsOf(sessionResults(pool, samples, 1360));
    ASSERT_FALSE(finals.empty());
    std::string text;
    for (const auto& final : finals) {
        text += final.plainText() + " ";
        for (const auto& run : final.runs) {
            ASSERT_TRUE(run.audioTimeRange) << run.text;
            EXPECT_GE(run.audioTimeRange->start, quietSeconds - PocketSphinxSpeechAnalyzer::leadingAudioSeconds)
                << run.text;
            EXPECT_LE(run.audioTimeRange->end, static_cast<double>(samples.size()) / 16000.0 + 0.011) << run.text;
        }
    }
    EXPECT_NE(text.find("young man"), std::string::npos) << text;
}

TEST(PocketSphinxSpeechAnalyzer, SpeechLongerThanAnUtteranceMayHoldIsCutAtAPause) {
    // Four clips without their quiet ends, back to back: about 19 s with no pause long enough for the detector.
    std::vector<std::int16_t> samples;
    for (const char* clip : {"0870", "0890", "0920", "0930"}) {
        const auto part = spokenPart(clip);
        samples.insert(samples.end(), part.begin(), part.end());
    }
    ASSERT_GT(static_cast<double>(samples.size()) / 16000.0, PocketSphinxSpeechAnalyzer::maxUtteranceSeconds + 3);
    PocketSphinxDecoderPool pool(1);
    // Live, and with no deadline, where only the speech detector runs while the utterance is heard and the search
    // comes once it is too long, to find the cut.
    auto noDeadline = fullConfiguration();
    noDeadline.withoutDeadline = true;
    for (const auto& [configuration, batch] :
         {std::pair{fullConfiguration(), std::size_t{1360}}, std::pair{noDeadline, std::size_t{16000}}}) {
        SCOPED_TRACE(configuration.withoutDeadline ? "no deadline" : "live");
        const auto finals = finalsOf(sessionResults(pool, samples, batch, {}, configuration));
        ASSERT_GE(finals.size(), 2u);
        std::string text;
        for (const auto& final : finals) {
            text += final.plainText() + " ";
            const double span = final.runs.back().audioTimeRange->end - final.runs.front().audioTimeRange->start;
            EXPECT_LE(span, PocketSphinxSpeechAnalyzer::maxUtteranceSeconds) << final.plainText();
        }
        for (const char* words : {"leisure to consider", "cold hearted", "more respectable"}) {
            EXPECT_NE(text.find(words), std::string::npos) << text;
        }
    }
}

TEST(PocketSphinxSpeechAnalyzer, RefusesFormatsAndLocalesItCannotServe) {
    PocketSphinxSpeechBackend backend;
    EXPECT_EQ(backend.bestAvailableAudioFormat(fullConfiguration("ja-JP")), std::nullopt);

    auto german = backend.makeAnalyzer(fullConfiguration("de-DE"));
    auto error = await([&](auto done) { german->prepareToAnalyze(std::nullopt, done); });
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), SpeechAnalyzerError);

    auto english = backend.makeAnalyzer(fullConfiguration());
    EXPECT_TRUE(await([&](auto done) { english->prepareToAnalyze(SpeechAnalyzerAudioFormat{44100, 2}, done); }));
    // Starting without a successful preparation fails too.
    EXPECT_TRUE(await([&](auto done) { english->start(std::make_shared<AnalyzerInputStream>(), done); }));
}

TEST(PocketSphinxSpeechAnalyzer, ReleasingARunningAnalyserEndsItsResults) {
    PocketSphinxSpeechBackend backend;
    auto analyzer = backend.makeAnalyzer(fullConfiguration());
    auto results = analyzer->results();
    auto input = std::make_shared<AnalyzerInputStream>();
    ASSERT_EQ(await([&](auto done) { analyzer->prepareToAnalyze(std::nullopt, done); }), nullptr);
    ASSERT_EQ(await([&](auto done) { analyzer->start(input, done); }), nullptr);
    std::promise<std::exception_ptr> pendingFinalize;
    analyzer->finalize(100.0, [&](std::exception_ptr error) { pendingFinalize.set_value(error); });
    analyzer.reset();
    EXPECT_TRUE(results->isFinished());
    auto future = pendingFinalize.get_future();
    ASSERT_EQ(future.wait_for(1s), std::future_status::ready);
    EXPECT_TRUE(future.get());  // never heard its audio: cancelled
    input->yield(AnalyzerInput{PocketSphinxSpeechAnalyzer::audioFormat(), std::vector<std::int16_t>(160)});
}

TEST(PocketSphinxSpeechAnalyzer, WordsAfterDigitalSilenceAreTimedWhereTheyWereSaid) {
    // A sink's monitor gives exact zeros while nothing plays, which the front end passes on to no search. Speech
    // starts right after the zeros (the clip without its own quiet), at the session's start and again after a run
    // between two utterances; live in 10 ms buffers and as a file in one-second pieces.
    const auto clip = testing::withoutQuietEnds(
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0880.wav"));
    ASSERT_GT(clip.size(), 16000u);
    const double clipSeconds = static_cast<double>(clip.size()) / 16000.0;
    PocketSphinxDecoderPool pool(1);
    for (const double zeros : {0.5, 1.5, 5.0}) {
        for (const std::size_t chunk : {std::size_t{160}, std::size_t{16000}}) {
            SCOPED_TRACE(::testing::Message() << zeros << " s of zeros, " << chunk << "-sample buffers");
            const std::vector<std::int16_t> silence(static_cast<std::size_t>(zeros * 16000), 0);
            std::vector<std::int16_t> samples = silence;
            samples.insert(samples.end(), clip.begin(), clip.end());
            samples.insert(samples.end(), silence.begin(), silence.end());
            samples.insert(samples.end(), clip.begin(), clip.end());
            samples.insert(samples.end(), 16000, 0);
            const auto finals = finalsOf(sessionResults(pool, samples, chunk));
            ASSERT_EQ(finals.size(), 2u);
            const double onsets[] = {zeros, 2 * zeros + clipSeconds};
            for (std::size_t i = 0; i < finals.size(); ++i) {
                const auto text = finals[i].plainText();
                EXPECT_NEAR(finals[i].runs.front().audioTimeRange->start, onsets[i], 0.05) << text;
                EXPECT_LE(finals[i].runs.back().audioTimeRange->end, onsets[i] + clipSeconds + 0.05) << text;
                // One sentence: the quiet before it ends none after its first word.
                EXPECT_EQ(std::count(text.begin(), text.end(), '.'), 1) << text;
                EXPECT_EQ(text.back(), '.') << text;
            }
        }
    }
}

TEST(PocketSphinxSpeechAnalyzer, MusicAloneGivesNoWordsAndTheSpeechOverItIsHeard) {
    // A read sentence over a bed of tones and chords 10 dB under it, with 6 s of the music alone before and after,
    // as a video's music plays around its speech. The decoder takes the music for speech and lays words over it.
    const auto clip =
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0870.wav");
    ASSERT_GT(clip.size(), 16000u);
    std::vector<float> speech;
    for (auto sample : clip) speech.push_back(static_cast<float>(sample) / 32768.0f);
    constexpr double music = 6;
    const auto mixed = testing::speechOverMusic(speech, 16000, music, music, 10);
    std::vector<std::int16_t> samples;
    for (float sample : mixed) samples.push_back(static_cast<std::int16_t>(std::lround(sample * 32767)));
    // Where the voice is: its loud frames, with a word's width either side.
    const auto spoken = testing::withoutQuietEnds(clip);
    const auto lead = std::search(clip.begin(), clip.end(), spoken.begin(), spoken.end()) - clip.begin();
    const double voiceFrom = music + static_cast<double>(lead) / 16000 - 0.3;
    const double voiceTo = voiceFrom + static_cast<double>(spoken.size()) / 16000 + 0.6;
    PocketSphinxDecoderPool pool(1);
    std::string heard;
    for (const auto& result : sessionResults(pool, samples, 1360)) {
        for (const auto& run : result.runs) {
            ASSERT_TRUE(run.audioTimeRange) << run.text;
            EXPECT_TRUE(run.audioTimeRange->end > voiceFrom && run.audioTimeRange->start < voiceTo)
                << (result.isFinal ? "final" : "volatile") << " word \"" << run.text << "\" at "
                << run.audioTimeRange->start << " s, the voice from " << voiceFrom << " to " << voiceTo << " s";
        }
        if (result.isFinal) heard += result.plainText() + " ";
    }
    EXPECT_NE(heard.find("his power"), std::string::npos) << heard;
}

TEST(PocketSphinxSpeechAnalyzer, MusicAloneGivesNoTextWhateverCameBeforeIt) {
    // Music with no voice in it: at speech level from the start, and 10 dB lower after 6 s of a quiet output (the
    // floor around its first notes then still holds the silence). Neither a final nor a running result may hold a
    // word, so no caption line shows one.
    // What follows the music counts as much: a quiet output after it, or a fade into quiet.
    struct Case {
        const char* name;
        double quietSeconds;
        double gainDecibels;
        double fadeSeconds = 0;  // at the end, down to nothing
        double quietAfterSeconds = 0;
    };
    PocketSphinxDecoderPool pool(1);
    for (const Case& c :
         {Case{"at speech level", 0, 0}, Case{"-10 dB after 6 s of quiet", 6, -10},
          Case{"-10 dB ending in quiet", 0, -10, 0, 4}, Case{"at speech level fading into quiet", 0, 0, 3, 4}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(c.quietSeconds * 16000), 0);
        const double gain = std::pow(10.0, c.gainDecibels / 20);
        const auto music = testing::musicBed(30);
        for (std::size_t i = 0; i < music.size(); ++i) {
            const double left = static_cast<double>(music.size() - i) / 16000;
            const double fade = c.fadeSeconds > 0 ? std::min(1.0, left / c.fadeSeconds) : 1.0;
            samples.push_back(static_cast<std::int16_t>(std::lround(music[i] * gain * fade * 32767)));
        }
        const auto after = faintNoise(c.quietAfterSeconds);
        samples.insert(samples.end(), after.begin(), after.end());
        for (const auto& result : sessionResults(pool, samples, 1360)) {
            EXPECT_TRUE(result.runs.empty()) << (result.isFinal ? "final" : "running") << " \"" << result.plainText()
                                             << "\" at " << result.runs.front().audioTimeRange->start << " s";
        }
    }
}

TEST(PocketSphinxSpeechAnalyzer, MusicHeardAgainAfterASkipGivesNoWordsAsItFades) {
    // A recogniser that fell behind on music skipped most of it and goes on with the live audio inside the music,
    // moments before it fades into a quiet output (no pause came to go on at). What it hears of the music after the
    // skip is too short to show it steady, but the music went on through the skip.
    const auto music = testing::musicBed(30);
    constexpr double fadeSeconds = 3;
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < music.size(); ++i) {
        const double left = static_cast<double>(music.size() - i) / 16000;
        samples.push_back(static_cast<std::int16_t>(std::lround(music[i] * std::min(1.0, left / fadeSeconds) * 32767)));
    }
    const auto after = faintNoise(4);
    samples.insert(samples.end(), after.begin(), after.end());
    PocketSphinxDecoderPool pool(1);
    for (const double lead : {0.3, 0.7, 1.0, 1.5}) {
        SCOPED_TRACE(lead);
        const std::size_t heardFirst = 10 * 16000;
        const auto skipped = static_cast<std::size_t>((17 - lead) * 16000);
        ResultCollector collector;
        PocketSphinxSpeechAnalyzer analyzer(fullConfiguration(), *SpeechModelTable::modelFor("en-US"), pool);
        collector.collect(analyzer.results());
        auto input = std::make_shared<AnalyzerInputStream>();
        EXPECT_EQ(await([&](auto done) { analyzer.prepareToAnalyze(std::nullopt, done); }), nullptr);
        EXPECT_EQ(await([&](auto done) { analyzer.start(input, done); }), nullptr);
        feed(*input, std::vector<std::int16_t>(samples.begin(), samples.begin() + heardFirst), 1360);
        AnalyzerInput gap;
        gap.format = PocketSphinxSpeechAnalyzer::audioFormat();
        gap.skippedBefore = static_cast<double>(skipped) / 16000;
        // The skip hands on the last seconds it left out, for the analyser to judge the sound by.
        const auto resumeAt = samples.begin() + static_cast<std::ptrdiff_t>(heardFirst + skipped);
        gap.skippedLeadIn.assign(resumeAt - 5 * 16000, resumeAt);
        input->yield(std::move(gap));
        feed(*input, std::vector<std::int16_t>(samples.begin() + heardFirst + skipped, samples.end()), 1360);
        input->finish();
        EXPECT_EQ(await([&](auto done) { analyzer.finalizeAndFinishThroughEndOfInput(done); }), nullptr);
        for (const auto& result : collector.waitForEnd()) {
            EXPECT_TRUE(result.runs.empty()) << (result.isFinal ? "final" : "running") << " \"" << result.plainText()
                                             << "\" at " << result.runs.front().audioTimeRange->start << " s";
        }
    }
}

TEST(PocketSphinxSpeechAnalyzer, MusicRightAfterASentenceGivesNoWords) {
    // A read sentence, half a second of a quiet output, then music at the sentence's own loudness, as a video's
    // music comes in after its last line; then a quiet output. The sentence is heard; no word comes from the music.
    const auto clip =
        testing::readWavSamples(std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0930.wav");
    ASSERT_GT(clip.size(), 16000u);
    double speechPower = 0;
    for (auto sample : clip) speechPower += static_cast<double>(sample) * sample;
    const double speechRMS = std::sqrt(speechPower / static_cast<double>(clip.size())) / 32768.0;
    const auto music = testing::musicBed(20);
    double musicPower = 0;
    for (float sample : music) musicPower += static_cast<double>(sample) * sample;
    const double gain = speechRMS / std::sqrt(musicPower / static_cast<double>(music.size()));
    std::vector<std::int16_t> samples = clip;
    samples.insert(samples.end(), 8000, 0);
    const double musicFrom = static_cast<double>(samples.size()) / 16000;
    for (float sample : music) {
        samples.push_back(static_cast<std::int16_t>(std::clamp(std::lround(sample * gain * 32767), -32767L, 32767L)));
    }
    const auto after = faintNoise(4);
    samples.insert(samples.end(), after.begin(), after.end());
    PocketSphinxDecoderPool pool(1);
    std::string heard;
    for (const auto& result : finalsOf(sessionResults(pool, samples, 1360))) {
        for (const auto& run : result.runs) {
            ASSERT_TRUE(run.audioTimeRange) << run.text;
            EXPECT_LT(run.audioTimeRange->start, musicFrom)
                << "word \"" << run.text << "\" at " << run.audioTimeRange->start << " s, the music from " << musicFrom
                << " s";
        }
        heard += result.plainText() + " ";
    }
    EXPECT_NE(heard.find("amiable"), std::string::npos) << heard;
}

}  // namespace
}  // namespace lumenvale
