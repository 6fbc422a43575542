// Word error rate and speed of recognition on the five librivox clips of Debian's pocketsphinx test data, each clip
// one session, against the reader's text:
//   batchYardstick  pocketsphinx decoding each whole clip at once, as its own batch tool does; its words are the
//                   best path through the word lattice (argument 1) or the search's own (0);
//   fileMode        the file-mode transcriber over each clip's WAV file;
//   fileModeRepeatedClips  the file-mode transcriber over one file of the clips said three times over;
//   liveRoadReconciled  the live road with the app's diagnostics on, so confidences reach the final-result
//                   reconciler: what it shows against the analyser's own finals, on the clips and espeak-ng speech
//                   (errors on each kind too);
//   liveRoad        the live transcriber fed 10 ms buffers of 48 kHz capture on virtual time and drained at stop;
//                   the argument asks for an early finalisation every that many tenths of a second of audio (0:
//                   none), as the live session does at the sentence boundaries it decides;
//   speechOverMusic the live road and the file mode over the same speech with a bed of music under it and around
//                   it: rows nobody said (goal 0) and the WER of the speech;
//   musicAlone      the live road over music with no voice: rows (goal 0) and partials left on screen (goal none).
// wer is in percent; rtf is the process's CPU seconds per second of audio. fileModeMemory transcribes a recording
// of the argument's minutes (the clips over and over with half-second pauses) and reports the process's peak
// resident memory during it.
#include <benchmark/benchmark.h>
#include <pocketsphinx.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"
#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/MonoResampler.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Speech/PocketSphinxWordPaths.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Platform/Speech/SpokenText.hpp"
#include "Tests/Support/MusicBed.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"
#include "Tests/Support/WordErrorRate.hpp"
#include "bench/Support/RepeatedClips.hpp"
#include "bench/Support/ProcessFigures.hpp"

namespace lumenvale {
namespace {

using bench::processCPUSeconds;

const std::vector<testing::LibrivoxClip>& clips() {
    static const auto all = testing::librivoxClips();
    return all;
}

// Runs a task to its end, serving the executor it runs on; the analyser works on its own thread meanwhile.
template <class T>
T runToEnd(ManualExecutor& tasks, Task<T> task) {
    auto handle = spawn(tasks, std::move(task));
    while (!handle.isDone()) {
        if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return handle.result();
}

// Tallies one road over the clips: WER, and CPU per audio second.
struct RoadTally {
    testing::WordErrorTally words;
    double cpuSeconds = 0;
    double audioSeconds = 0;

    void report(benchmark::State& state) const {
        state.counters["wer"] = words.percent();
        state.counters["errors"] = static_cast<double>(words.errors);
        state.counters["referenceWords"] = static_cast<double>(words.referenceWords);
        state.counters["rtf"] = audioSeconds > 0 ? cpuSeconds / audioSeconds : 0;
    }
};

// Runs one road over every clip: its text against the reader's, its CPU per second of audio.
RoadTally runRoad(const std::function<std::string(const testing::LibrivoxClip&)>& road) {
    RoadTally tally;
    for (const auto& clip : clips()) {
        const double began = processCPUSeconds();
        const auto text = road(clip);
        tally.cpuSeconds += processCPUSeconds() - began;
        tally.audioSeconds += clip.seconds();
        tally.words.add(clip.reference, text);
    }
    return tally;
}

void batchYardstick(benchmark::State& state) {
    PocketSphinxDecoderPool pool(1);
    const bool latticePath = state.range(0) != 0;
    const auto decodeWhole = [&pool, latticePath](const testing::LibrivoxClip& clip) -> std::string {
        auto lease = pool.acquire(*SpeechModelTable::modelFor("en-US"));
        ps_decoder_t* decoder = lease->decoder();
        ps_start_stream(decoder);
        ps_start_utt(decoder);
        ps_process_raw(decoder, clip.samples.data(), clip.samples.size(), FALSE, TRUE);
        // Before the end, the search's own words; after it, the lattice's best path.
        const auto searched = PocketSphinxWordPaths::searchPath(decoder);
        ps_end_utt(decoder);
        if (!latticePath) return testing::spokenText(searched);
        std::int32_t score = 0;
        const char* hypothesis = ps_get_hyp(decoder, &score);
        return std::string(hypothesis ? hypothesis : "");
    };
    pool.warm(*SpeechModelTable::modelFor("en-US"));
    RoadTally tally;
    for (auto _ : state) tally = runRoad(decodeWhole);
    tally.report(state);
}
BENCHMARK(batchYardstick)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

SpeechAnalyzerFileTranscriptionResult transcribeFile(const std::string& path, std::size_t decoders = 1,
                                                    FileTranscriptionPieces::Options pieces = {}) {
    ManualExecutor tasks;
    SystemClock clock;
    SpeechAnalyzerFileTranscriber::Environment environment{PocketSphinxSpeechBackend::shared(), tasks,
                                                           ThreadPool::shared(), clock, {}};
    environment.decoders = decoders;
    environment.pieces = pieces;
    return runToEnd(tasks, SpeechAnalyzerFileTranscriber::transcribe(environment, path, "en-US", std::nullopt));
}

void fileMode(benchmark::State& state) {
    transcribeFile(clips().front().path);  // loads the model, as the app's start-up preheating does
    const auto transcript = [](const testing::LibrivoxClip& clip) {
        std::string text;
        for (const auto& segment : transcribeFile(clip.path).segments) text += segment.text + " ";
        return text;
    };
    RoadTally tally;
    for (auto _ : state) tally = runRoad(transcript);
    tally.report(state);
}
BENCHMARK(fileMode)->Unit(benchmark::kSecond)->Iterations(1);

// The five clips said three times over in one file, half a second of quiet after each: a sentence said again is
// transcribed again. Argument 0 hears the file as one piece; 1 in pieces of 20 s on four decoders, meeting in pauses.
void fileModeRepeatedClips(benchmark::State& state) {
    FileTranscriptionPieces::Options pieces;
    if (state.range(0) == 0) {
        pieces.pieceSeconds = 1e9;
    } else {
        pieces.pieceSeconds = 20;
        pieces.minPieceSeconds = 10;
    }
    TemporaryFolder folder;
    const auto audio = folder / "repeated.wav";
    const std::string reference = writeRepeatedClips(audio, clips(), 3);
    transcribeFile(clips().front().path);  // loads the model, as the app's start-up preheating does
    testing::WordErrorTally words;
    std::size_t segments = 0;
    for (auto _ : state) {
        const auto result = transcribeFile(audio.string(), state.range(0) == 0 ? 1 : 4, pieces);
        std::string text;
        for (const auto& segment : result.segments) text += segment.text + " ";
        segments = result.segments.size();
        words = {};
        words.add(reference, text);
    }
    state.counters["wer"] = words.percent();
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(fileModeRepeatedClips)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

// What one live session gave: the text of its final events, and the analyser's own finals before the
// reconciler judged them.
struct LiveTexts {
    std::string shown;
    std::string analyserFinals;
    int partialsPreferred = 0;
    std::vector<ASREvent::Final> finals;  // their times from the audio's start
    double skippedSeconds = 0;            // audio the session skipped as its analyser fell behind
    // A partial with words on screen: its longest stretch in seconds of audio (until a final or an empty partial
    // replaced it), and whether one was still showing once the session had drained.
    double longestPartialSeconds = 0;
    bool partialLeftShowing = false;
};

// One live session over a clip: 48 kHz capture in 10 ms buffers, virtual time moving 10 ms a buffer, an early
// finalisation every `finalizeEvery` seconds of audio (0: none), then the drain. Virtual time stands still during
// the drain, so it lasts as long as the analyser needs. The audio goes in at most twice as fast as real time: the
// session skips ahead when its analyser falls 3 s behind, as a live one does, and a feed as fast as the loop can go
// left it behind within a clip and lost most words. With `diagnostics` the session records its results as
// the app's diagnostics do, so the recogniser reports confidences and the reconciler weighs them.
LiveTexts liveSessionTexts(const std::vector<float>& source, double finalizeEvery, bool diagnostics) {
    ManualExecutor tasks;
    VirtualClock clock;
    ManualTimerService timers(clock);
    auto transcriber = SpeechAnalyzerTranscriber::make(
        "en-US", SpeechAnalyzerTranscriber::Environment{tasks, timers, clock, PocketSphinxSpeechBackend::shared(), {},
                                                        &ThreadPool::shared()});
    std::mutex mutex;
    LiveTexts texts;
    const double origin = clock.wallNow();
    std::optional<double> partialShownSince;
    const auto partialGone = [&] {
        if (!partialShownSince) return;
        texts.longestPartialSeconds =
            std::max(texts.longestPartialSeconds, clock.wallNow() - origin - *partialShownSince);
        partialShownSince.reset();
    };
    transcriber->onEvent = [&](ASREvent event) {
        if (const auto* partial = event.asPartial()) {
            std::lock_guard lock(mutex);
            if (testing::lowerCasedWords(partial->text).empty()) {
                partialGone();
            } else if (!partialShownSince) {
                partialShownSince = clock.wallNow() - origin;
            }
        }
        if (const auto* final = event.asFinal()) {
            std::lock_guard lock(mutex);
            partialGone();
            texts.shown += final->text + " ";
            texts.finals.push_back(*final);
            auto& heard = texts.finals.back();
            heard.start -= origin;
            heard.end -= origin;
            if (heard.words) {
                for (auto& word : *heard.words) {
                    word.start -= origin;
                    word.end -= origin;
                }
            }
        }
    };
    if (diagnostics) {
        transcriber->onSummaryResult = [](const RecogniserSummaryRecord&) {};
        transcriber->onReconcileDecision = [&](const RecogniserFinalReconcileDecisionRecord& record) {
            std::lock_guard lock(mutex);
            texts.analyserFinals += record.final.text + " ";
            if (record.decision == RecogniserFinalReconcileDecisionRecord::Decision::useLastPartial) {
                ++texts.partialsPreferred;
            }
        };
    }
    double stretchSkipped = 0;  // of the stretch the analyser is behind in
    transcriber->onLagChange = [&](bool behind, double skipped) {
        std::lock_guard lock(mutex);
        texts.skippedSeconds += skipped - stretchSkipped;
        stretchSkipped = behind ? skipped : 0;
    };
    runToEnd(tasks, transcriber->start("en-US"));
    transcriber->setAudioStartTime(origin);

    MonoResampler upsampler(48000);
    auto capture = upsampler.process(source, 16000);
    const auto tail = upsampler.flush();
    capture.insert(capture.end(), tail.begin(), tail.end());

    const AudioFormat format{48000, 1};
    constexpr std::size_t bufferFrames = 480;
    double nextFinalization = finalizeEvery;
    constexpr double feedSpeed = 2;
    const auto began = std::chrono::steady_clock::now();
    for (std::size_t offset = 0; offset < capture.size(); offset += bufferFrames) {
        const auto count = std::min(bufferFrames, capture.size() - offset);
        std::this_thread::sleep_until(began + std::chrono::duration<double>(static_cast<double>(offset) / 48000.0 /
                                                                            feedSpeed));
        transcriber->append(AudioPCMBuffer::fromInterleaved(format, std::span(capture).subspan(offset, count)));
        timers.advance(static_cast<double>(count) / 48000.0);
        tasks.runUntilIdle();
        const double heard = static_cast<double>(offset + count) / 48000.0;
        if (finalizeEvery > 0 && heard >= nextFinalization) {
            transcriber->requestFinalization("sentence");
            nextFinalization += finalizeEvery;
        }
    }
    runToEnd(tasks, transcriber->finishDrainingAndStop());
    std::lock_guard lock(mutex);
    texts.partialLeftShowing = partialShownSince.has_value();
    partialGone();
    return texts;
}

std::vector<float> floatSamples(const testing::LibrivoxClip& clip) {
    std::vector<float> source;
    for (auto sample : clip.samples) source.push_back(static_cast<float>(sample) / 32768.0f);
    return source;
}

LiveTexts liveSessionTexts(const testing::LibrivoxClip& clip, double finalizeEvery, bool diagnostics) {
    return liveSessionTexts(floatSamples(clip), finalizeEvery, diagnostics);
}

std::string liveSession(const testing::LibrivoxClip& clip, double finalizeEvery) {
    return liveSessionTexts(clip, finalizeEvery, false).shown;
}

void liveRoad(benchmark::State& state) {
    const double finalizeEvery = static_cast<double>(state.range(0)) / 10.0;
    transcribeFile(clips().front().path);  // loads the model, as the app's start-up preheating does
    RoadTally tally;
    for (auto _ : state) {
        tally = runRoad([finalizeEvery](const testing::LibrivoxClip& clip) { return liveSession(clip, finalizeEvery); });
    }
    tally.report(state);
}
BENCHMARK(liveRoad)->Arg(0)->Arg(20)->Arg(50)->Unit(benchmark::kSecond)->Iterations(1);

// Synthetic speech: espeak-ng's sentences at 16 kHz, as clips with their text.
std::vector<testing::LibrivoxClip> syntheticClips() {
    static const char* const paragraphs[] = {
        "The weather is nice today. We will go to the park, and then we will have lunch. My brother likes to read "
        "books about history. After dinner, we watched a movie together. It was a long day, but I am happy. Thank "
        "you for listening.",
        "Good morning everyone. Today we are going to talk about the new project. The team has worked very hard "
        "this year. We finished the first part in March. Now we need to plan the next steps carefully. Please send "
        "me your questions after the meeting.",
        "The train leaves the station at nine in the morning. Many people travel to the city for work. Some of "
        "them read the news on their phones. Others look out of the window and think about the day ahead. When the "
        "train arrives, everyone walks quickly to the exit.",
    };
    std::vector<testing::LibrivoxClip> made;
    TemporaryFolder folder;
    for (const char* paragraph : paragraphs) {
        const auto samples = testing::espeakSpeech(paragraph, folder.path());
        if (samples.empty()) continue;
        testing::LibrivoxClip clip;
        clip.id = "espeak";
        for (auto sample : samples) {
            clip.samples.push_back(static_cast<std::int16_t>(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
        }
        for (const char* c = paragraph; *c; ++c) {
            if (*c != '.' && *c != ',') clip.reference += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        }
        made.push_back(std::move(clip));
    }
    return made;
}

// Sentences of the shown text (ended by . ? ! or the text's end) and those of one or two words among them: a
// sentence cut where the speaker did not pause leaves such fragments as rows.
struct SentenceTally {
    int sentences = 0;
    int fragments = 0;

    void add(const std::string& text) {
        int words = 0;
        bool inWord = false;
        const auto endSentence = [&] {
            if (words == 0) return;
            ++sentences;
            if (words <= 2) ++fragments;
            words = 0;
        };
        for (const char c : text) {
            const bool letter = std::isspace(static_cast<unsigned char>(c)) == 0;
            if (letter && !inWord) ++words;
            inWord = letter;
            if (c == '.' || c == '?' || c == '!') endSentence();
        }
        endSentence();
    }
};

// The live road with the app's diagnostics on, through the final-result reconciler, over the librivox clips and
// espeak-ng speech: the WER of what the session shows and saves against that of the analyser's own finals of the
// same sessions, how many finals the reconciler replaced with the running hypothesis, and the shown sentences
// of one or two words on each kind of speech.
void liveRoadReconciled(benchmark::State& state) {
    transcribeFile(clips().front().path);  // loads the model, as the app's start-up preheating does
    auto all = clips();
    const auto synthetic = syntheticClips();
    all.insert(all.end(), synthetic.begin(), synthetic.end());
    testing::WordErrorTally shown, finals, readShown, syntheticShown;
    int preferred = 0;
    SentenceTally readSentences, syntheticSentences;
    double cpuSeconds = 0, audioSeconds = 0;
    for (auto _ : state) {
        shown = finals = readShown = syntheticShown = {};
        preferred = 0;
        readSentences = syntheticSentences = {};
        cpuSeconds = audioSeconds = 0;
        for (const auto& clip : all) {
            const double began = processCPUSeconds();
            const auto texts = liveSessionTexts(clip, 0, true);
            cpuSeconds += processCPUSeconds() - began;
            audioSeconds += clip.seconds();
            shown.add(clip.reference, texts.shown);
            finals.add(clip.reference, texts.analyserFinals);
            preferred += texts.partialsPreferred;
            const bool synthetic = clip.id == "espeak";
            (synthetic ? syntheticShown : readShown).add(clip.reference, texts.shown);
            (synthetic ? syntheticSentences : readSentences).add(texts.shown);
        }
    }
    state.counters["shownWer"] = shown.percent();
    state.counters["analyserFinalsWer"] = finals.percent();
    state.counters["referenceWords"] = static_cast<double>(shown.referenceWords);
    // Errors on each kind of speech, so a change that trades one for the other shows.
    state.counters["readErrors"] = static_cast<double>(readShown.errors);
    state.counters["syntheticErrors"] = static_cast<double>(syntheticShown.errors);
    state.counters["rtf"] = audioSeconds > 0 ? cpuSeconds / audioSeconds : 0;
    state.counters["partialsPreferred"] = preferred;
    state.counters["readSentences"] = readSentences.sentences;
    state.counters["readFragments"] = readSentences.fragments;
    state.counters["syntheticSentences"] = syntheticSentences.sentences;
    state.counters["syntheticFragments"] = syntheticSentences.fragments;
}
BENCHMARK(liveRoadReconciled)->Unit(benchmark::kSecond)->Iterations(1);

// Speech over a music bed of tones and chords (no voice) the second argument's dB below it, with music alone before
// and after: six seconds of lead-in and tail around each librivox clip and espeak-ng paragraph, each one session. Counts the
// rows nobody said (finals whose words all lie in the music alone, 0.3 s from the speech's loud ends) and their
// words, and the WER of what the session shows against the speech's text. Argument 1 runs the live road with the
// app's diagnostics on (confidences requested), 0 as the app runs by default; argument 2 runs the file mode over
// the same audio, as the refinement after a stop hears it.
void speechOverMusic(benchmark::State& state) {
    constexpr double leadIn = 6, tail = 6, margin = 0.3;
    const auto belowDb = static_cast<double>(state.range(1));
    transcribeFile(clips().front().path);  // loads the model, as the app's start-up preheating does
    auto all = clips();
    const auto synthetic = syntheticClips();
    all.insert(all.end(), synthetic.begin(), synthetic.end());
    testing::WordErrorTally shown;
    int musicRows = 0, musicWords = 0;
    double skipped = 0;
    std::string heardInMusic;
    TemporaryFolder folder;
    for (auto _ : state) {
        shown = {};
        musicRows = musicWords = 0;
        skipped = 0;
        heardInMusic.clear();
        unsigned seed = 1;
        for (const auto& clip : all) {
            const auto speech = floatSamples(clip);
            const auto mixed = testing::speechOverMusic(speech, 16000, leadIn, tail, belowDb, seed++);
            // Where the speech is loud: its first and last sample above −30 dBFS, plus the margin.
            const auto loud = [](float s) { return std::abs(s) > 0.03f; };
            const auto first = std::find_if(speech.begin(), speech.end(), loud) - speech.begin();
            const auto last = speech.rend() - std::find_if(speech.rbegin(), speech.rend(), loud);
            const double speechFrom = leadIn + static_cast<double>(first) / 16000 - margin;
            const double speechTo = leadIn + static_cast<double>(last) / 16000 + margin;
            const auto inMusic = [&](double start, double end) { return end <= speechFrom || start >= speechTo; };
            struct Row {
                std::string text;
                std::vector<std::pair<double, double>> words;
            };
            std::vector<Row> rows;
            if (state.range(0) == 2) {
                const auto audio = folder / "mixed.wav";
                testing::writeWav(audio, mixed, 16000);
                for (const auto& segment : transcribeFile(audio.string()).segments) {
                    Row row{segment.text, {}};
                    for (const auto& word : segment.words) row.words.emplace_back(word.start, word.end);
                    rows.push_back(std::move(row));
                }
            } else {
                const auto texts = liveSessionTexts(mixed, 0, state.range(0) == 1);
                skipped += texts.skippedSeconds;
                for (const auto& final : texts.finals) {
                    Row row{final.text, {}};
                    if (final.words) {
                        for (const auto& word : *final.words) row.words.emplace_back(word.start, word.end);
                    } else {
                        row.words.emplace_back(final.start, final.end);
                    }
                    rows.push_back(std::move(row));
                }
            }
            std::string text;
            for (const auto& row : rows) {
                if (testing::lowerCasedWords(row.text).empty()) continue;
                text += row.text + " ";
                int outside = 0;
                for (const auto& [start, end] : row.words) outside += inMusic(start, end) ? 1 : 0;
                musicWords += outside;
                if (outside == static_cast<int>(row.words.size())) {
                    ++musicRows;
                    heardInMusic += "\"" + row.text + "\" ";
                }
            }
            shown.add(clip.reference, text);
        }
    }
    state.counters["musicRows"] = musicRows;
    state.counters["musicWords"] = musicWords;
    state.counters["wer"] = shown.percent();
    state.counters["referenceWords"] = static_cast<double>(shown.referenceWords);
    // Above 0 the machine was too busy for the feed's pace, and the figures do not count.
    state.counters["skippedSeconds"] = skipped;
    state.SetLabel(heardInMusic);
}
BENCHMARK(speechOverMusic)->ArgsProduct({{0, 1, 2}, {10, 20}})->Unit(benchmark::kSecond)->Iterations(1);

// Music and no voice, as a live session hears it: (0) half a minute of a music bed at the level of the first clip's
// speech; (1) six seconds of digital silence, then the bed 10 dB below that speech, so a floor that still holds the
// silence is tried; each with four beds of other melodies. Nothing was said: every final is a row nobody said, and a
// partial with words should not stay on screen. Counts those rows and their words, the longest time a partial with
// words showed (seconds of audio) and the sessions that ended with one showing; the label quotes what was heard.
void musicAlone(benchmark::State& state) {
    transcribeFile(clips().front().path);  // loads the model, as the app's start-up preheating does
    const double speechLevel = testing::rmsOf(floatSamples(clips().front()));
    const bool afterSilence = state.range(0) == 1;
    int rows = 0, words = 0, partialsLeft = 0;
    double longestPartial = 0, skipped = 0;
    std::string heard;
    for (auto _ : state) {
        // Four beds of other melodies: one tune can happen to give the recogniser nothing to say.
        for (unsigned seed = 1; seed <= 4; ++seed) {
            auto music = testing::musicBed(30, 16000, seed);
            const double gain =
                speechLevel * std::pow(10.0, (afterSilence ? -10.0 : 0.0) / 20.0) / testing::rmsOf(music);
            for (auto& sample : music) sample = static_cast<float>(sample * gain);
            std::vector<float> audio(afterSilence ? 6 * 16000 : 0, 0.0f);
            audio.insert(audio.end(), music.begin(), music.end());
            const auto texts = liveSessionTexts(audio, 0, false);
            for (const auto& final : texts.finals) {
                const auto said = testing::lowerCasedWords(final.text).size();
                if (said == 0) continue;
                ++rows;
                words += static_cast<int>(said);
                heard += "\"" + final.text + "\" ";
            }
            longestPartial = std::max(longestPartial, texts.longestPartialSeconds);
            partialsLeft += texts.partialLeftShowing ? 1 : 0;
            skipped += texts.skippedSeconds;
        }
    }
    state.counters["rows"] = rows;
    state.counters["words"] = words;
    state.counters["longestPartialSeconds"] = longestPartial;
    state.counters["partialsLeftShowing"] = partialsLeft;
    state.counters["skippedSeconds"] = skipped;
    state.SetLabel(heard);
}
BENCHMARK(musicAlone)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

// Peak resident memory of the process since the call, in MiB: the kernel's high-water mark is reset first.
void fileModeMemory(benchmark::State& state) {
    const double minutes = static_cast<double>(state.range(0));
    TemporaryFolder folder;
    const auto audio = folder / "long.wav";
    writeRepeatedClips(audio, clips(), 0, minutes * 60);
    transcribeFile(clips().front().path);  // the decoder is loaded before the measurement starts
    double peak = 0, cpu = 0;
    std::size_t segments = 0;
    for (auto _ : state) {
        const double began = processCPUSeconds();
        peak = peakResidentMiBDuring([&] { segments = transcribeFile(audio.string()).segments.size(); });
        cpu = processCPUSeconds() - began;
    }
    state.counters["peakRSSMiB"] = peak;
    state.counters["rtf"] = cpu / (minutes * 60);
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(fileModeMemory)->Arg(10)->Arg(120)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
