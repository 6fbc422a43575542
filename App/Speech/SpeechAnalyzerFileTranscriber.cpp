/*
 * Transcribes a recorded file by cutting it into pieces and hearing several of them at once.
 * transcribe installs the model, settles the audio format, plans the pieces and spawns hearPieces
 * tasks, which take pieces from one shared PieceWork until none is left. Each piece gets its own
 * reader, analyser, input queue and collecting task, and its times are moved onto the file's
 * clock. Once all are heard the results are joined and go through the segment collector. PieceWork
 * has no lock, so the tasks sharing it must not touch it at the same moment.
 */
#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "App/Speech/AnalyzerAudioConverter.hpp"
#include "App/Speech/SpeechAnalyzerFileSegmentCollector.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriberError.hpp"
#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "Platform/Speech/SpeechAnalyzerError.hpp"
#include "Core/Audio/AudioPCMBuffer.hpp"
#include "Core/Runtime/Tasks/AwaitCompletion.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Speech/RecogniserText.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Platform/Audio/AudioFileReader.hpp"

namespace lumenvale::SpeechAnalyzerFileTranscriber {

namespace {

// Used when the analyser names no format of its own.
constexpr SpeechAnalyzerAudioFormat fallbackAnalyzerFormat{16000, 1};

// An infinite or NaN bound would spoil every minimum, maximum and division made with it, so such a
// run counts as untimed.
bool isTimed(const SpeechTranscriptionRun& run) {
    return run.audioTimeRange && std::isfinite(run.audioTimeRange->start) && std::isfinite(run.audioTimeRange->end);
}

// A range of -0.2 to 1.0 becomes 0 to 1.0, and one that ends before it starts becomes empty at its
// start.
Span clampedRange(const SpeechAudioTimeRange& range) {
    const double start = std::max(range.start, 0.0);
    return {start, std::max(range.end, start)};
}

std::runtime_error unreadableAudio(const std::string& detail) {
    return std::runtime_error(localized("无法读取音频文件：") + detail);
}

using ElementDelivery = std::function<void(SpeechResultStream::Element)>;
using AnalyzerOperation = std::function<void(SpeechAnalyzer::Completion)>;

// Passes the analyser's error back as a value, null on success; the caller decides whether to
// rethrow it.
Task<std::exception_ptr> analyzerCall(AnalyzerOperation call) {
    co_return co_await awaitCompletion<std::exception_ptr>(std::move(call));
}

// The collecting child task of one piece: reads its results until the stream ends, placed on the file's clock.
Task<std::vector<FileTranscriptionPieces::TimedResult>> collectResults(std::shared_ptr<SpeechResultStream> results,
                                                                      double offset, const Clock& clock) {
    std::vector<FileTranscriptionPieces::TimedResult> collected;
    while (true) {
        std::function<void(ElementDelivery)> next = [results](ElementDelivery deliver) {
            results->next(std::move(deliver));
        };
        // Run when the task is cancelled during the wait, so that the stream's pending waiter is
        // released.
        std::function<void()> stopWaiting = [results] { results->cancelWaiter(); };
        auto element = co_await awaitCompletion<SpeechResultStream::Element>(std::move(next), std::move(stopWaiting));
        // The end carries an error when the analyser failed; rethrown here, it reaches
        // transcribePiece through the task's value.
        if (element.isEnd()) {
            if (element.error) std::rethrow_exception(element.error);
            break;
        }
        auto result = std::move(*element.value);
        for (auto& run : result.runs) {
            if (!run.audioTimeRange) continue;
            // The analyser counts from the first frame it was fed: in a piece decoded from 60 s, a
            // run at 2.5 to 3.0 moves to 62.5 to 63.0.
            run.audioTimeRange->start += offset;
            run.audioTimeRange->end += offset;
        }
        collected.push_back({std::move(result), clock.wallNow()});
    }
    co_return collected;
}

// Decodes pieces of the file into the analyser's format and hands them over until maxQueuedInputChunks wait, the
// piece's frames are read (`left`, counted down) or the file ends; true at the end of the piece.
bool readAhead(AudioFileReader& reader, AnalyzerAudioConverter& converter, AnalyzerInputStream& input,
               std::int64_t& left) {
    const AudioFormat decoded = converter.inputFormat();
    // At least one frame, since a chunk of none would read as the end of the file.
    const auto chunkFrames = static_cast<std::size_t>(std::max(1.0, decoded.sampleRate * inputChunkSeconds));
    std::vector<float> samples(chunkFrames);
    while (input.bufferedCount() < maxQueuedInputChunks && !input.isAbandoned()) {
        if (left <= 0) return true;
        // The last read is shortened so as not to run into the next piece: with chunks of 1600
        // frames and 4000 left, the reads ask for 1600, 1600 and 800.
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(chunkFrames)));
        const std::size_t frames = reader.read(std::span(samples).first(wanted));
        // Checked before the frame count, or a decoding error that gives no frames would pass for
        // the end of the file.
        if (reader.failed()) throw unreadableAudio(reader.errorMessage());
        if (frames == 0) return true;
        left -= static_cast<std::int64_t>(frames);
        auto buffer = AudioPCMBuffer::fromInterleaved(decoded, std::span<const float>(samples.data(), frames));
        // The converter may have nothing to give for a buffer; the frames still count as read.
        if (auto converted = converter.convert(buffer)) input.yield(std::move(*converted));
        // A short read alone does not end the piece; the reader must also be at its end.
        if (frames < wanted && reader.atEnd()) return true;
    }
    // The queue is full or the input was abandoned; feed tells the two apart by its loop
    // condition.
    return false;
}

// Feeds the piece as the analyser takes it: reading pauses while the queue is full and goes on once half of it is
// taken, so a long recording never waits in memory. Ends the input after the piece. `heard` follows the seconds fed.
Task<void> feed(Executor& blockingWork, std::shared_ptr<AudioFileReader> reader, SpeechAnalyzerAudioFormat format,
                std::shared_ptr<AnalyzerInputStream> input, std::int64_t frames, std::function<void(double)> heard) {
    // The input side must match how transcribePiece opened the reader: mono at the analyser's
    // rate.
    auto converter = std::make_shared<AnalyzerAudioConverter>(AudioFormat{format.sampleRate, 1}, format);
    // Shared with the closure that runs on the blocking executor, and kept between rounds so that
    // each one goes on where the last stopped.
    auto left = std::make_shared<std::int64_t>(frames);
    while (!input->isAbandoned()) {
        auto read = [reader, converter, input, left] { return readAhead(*reader, *converter, *input, *left); };
        const bool ended = co_await offload(blockingWork, std::move(read));
        // Holds for the last piece too: its count starts at the largest int64, and the difference
        // is still just the frames read.
        if (heard) heard(static_cast<double>(frames - *left) / format.sampleRate);
        if (ended) break;
        std::function<void(std::function<void(bool)>)> waitForRoom = [input](auto done) {
            // Waiting for half the queue, not for a single free place, lets each trip to the
            // blocking executor read several chunks.
            input->whenBufferedBelow(maxQueuedInputChunks / 2, [done] { done(true); });
        };
        std::function<void()> stopWaiting = [input] { input->cancelRoomWaiter(); };
        co_await awaitCompletion<bool>(std::move(waitForRoom), std::move(stopWaiting));
    }
    // Without this the analyser would go on waiting for audio, and finalising through the end of
    // input could not complete.
    input->finish();
}

// `error` must not be null, as a null pointer can't be rethrown.
bool isBusy(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SpeechAnalyzerError& analyzerError) {
        return analyzerError.code() == SpeechAnalyzerError::Code::recogniserBusy;
    } catch (...) {
        return false;
    }
}

// What the pieces of one transcription share while they are heard.
struct PieceWork {
    SpeechTranscriberConfiguration configuration;
    SpeechAnalyzerAudioFormat format;
    std::filesystem::path audioURL;
    std::vector<FileTranscriptionPieces::Piece> pieces;
    // One entry per piece, in the order of `pieces`, whichever task heard it.
    std::vector<std::vector<FileTranscriptionPieces::TimedResult>> results;
    // The first piece no task has taken yet.
    std::size_t next = 0;
    // The first failure of a piece; once set, no task takes another.
    std::exception_ptr failure;
    std::vector<double> heard;  // seconds of each piece's own audio fed so far
    double total = 0;
    // The highest sum told so far, which keeps the progress from running backwards.
    double reported = 0;

    void report(const Environment& environment, std::size_t piece, double seconds) {
        const auto& bounds = pieces[piece];
        // Audio decoded before the piece's own start does not count. For a piece from 60 to 120
        // decoded from 58, 10 s fed are 8 s of its own, and the tail past 120 adds nothing.
        const double own = std::clamp(seconds - (bounds.start - bounds.decodeStart), 0.0, bounds.end - bounds.start);
        heard[piece] = std::max(heard[piece], own);
        double sum = 0;
        for (const double each : heard) sum += each;
        // After a piece starts again its seconds drop to 0, and nothing is told until the sum
        // passes the old mark.
        if (sum <= reported) return;
        reported = sum;
        if (environment.onProgress) environment.onProgress(std::min(reported, total), total);
    }
};

// One piece on an analyser of its own, from preparing it to its last result; the analyser's errors are passed on.
Task<std::vector<FileTranscriptionPieces::TimedResult>> transcribePiece(std::shared_ptr<const Environment> shared,
                                                                         std::shared_ptr<PieceWork> work,
                                                                         std::size_t index) {
    const Environment& environment = *shared;
    const auto piece = work->pieces[index];
    const bool last = index + 1 == work->pieces.size();
    const double rate = work->format.sampleRate;
    const auto startFrame = static_cast<std::int64_t>(std::llround(piece.decodeStart * rate));
    // The last piece reads until the file ends, so a length that was estimated too short loses no
    // audio. For the others both ends are rounded on the file's own frame grid, so the rounding
    // doesn't add up from piece to piece.
    const std::int64_t frames = last ? std::numeric_limits<std::int64_t>::max()
                                     : static_cast<std::int64_t>(std::llround(piece.decodeEnd * rate)) - startFrame;
    auto open = [url = work->audioURL, rate, startFrame]() -> std::shared_ptr<AudioFileReader> {
        AudioFileReader::OpenError error;
        auto reader = AudioFileReader::open(url, AudioFormat{rate, 1}, &error);
        if (!reader) throw unreadableAudio(error.message);
        // The reader delivers at `rate`, and startFrame is counted at that rate too.
        if (startFrame > 0 && !reader->seek(startFrame)) throw unreadableAudio(reader->errorMessage());
        return reader;
    };
    std::shared_ptr<AudioFileReader> reader = co_await offload(environment.blockingWork, std::move(open));

    auto analyzer = environment.backend.makeAnalyzer(work->configuration);
    AnalyzerOperation prepare = [analyzer, format = work->format](auto done) { analyzer->prepareToAnalyze(format, done); };
    if (auto error = co_await analyzerCall(std::move(prepare))) std::rethrow_exception(error);

    // Collecting starts before any audio is fed, so results are taken while feeding still goes on.
    auto collecting = spawn(environment.tasks, collectResults(analyzer->results(), piece.decodeStart, environment.clock));
    // Whatever fails from here on stops the collection and leaves the analyser finished.
    std::exception_ptr failure;
    try {
        auto input = std::make_shared<AnalyzerInputStream>();
        AnalyzerOperation start = [analyzer, input](auto done) { analyzer->start(input, done); };
        if (auto error = co_await analyzerCall(std::move(start))) std::rethrow_exception(error);
        auto heard = [shared, work, index](double seconds) { work->report(*shared, index, seconds); };
        co_await feed(environment.blockingWork, reader, work->format, input, frames, heard);
        // Comes after feed has ended the input; it lets the analyser finish what it was given and
        // close the result stream.
        AnalyzerOperation finish = [analyzer](auto done) { analyzer->finalizeAndFinishThroughEndOfInput(done); };
        if (auto error = co_await analyzerCall(std::move(finish))) std::rethrow_exception(error);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        collecting.cancel();
        // Ends the analyser without waiting for the remaining audio; the empty callback means
        // nobody waits for it here.
        analyzer->cancelAndFinishNow([] {});
        std::rethrow_exception(failure);
    }
    std::vector<FileTranscriptionPieces::TimedResult> results;
    try {
        // Ends only when the stream does, so results that arrive after the last audio are still
        // included.
        results = co_await collecting.value();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        collecting.cancel();
        std::rethrow_exception(failure);
    }
    co_return results;
}

// Takes the next piece not yet heard until none is left or one failed. A piece that met a busy recogniser waits
// until the backend has one free and is heard again from its start.
Task<void> hearPieces(std::shared_ptr<const Environment> shared, std::shared_ptr<PieceWork> work) {
    const Environment& environment = *shared;
    while (!work->failure && work->next < work->pieces.size()) {
        // Taken and counted up with no await in between, so two tasks never get the same piece.
        const std::size_t index = work->next++;
        const FileTranscriptionPieces::Piece piece = work->pieces[index];
        if (environment.heardBefore) {
            // Capturing by reference works because this coroutine stays suspended, with its locals
            // alive, until the offloaded call is done.
            auto earlier = co_await offload(environment.blockingWork, [&] { return environment.heardBefore(piece); });
            if (earlier) {
                work->results[index] = std::move(*earlier);
                // The full decoded length is reported, and report clamps it to the piece's own:
                // decoded 58 to 122 for a piece from 60 to 120, it counts as 60 s.
                work->report(environment, index, piece.decodeEnd - piece.decodeStart);
                continue;
            }
        }
        while (true) {
            std::exception_ptr failure;
            try {
                work->results[index] = co_await transcribePiece(shared, work, index);
            } catch (const CancellationError&) {
                // Cancellation is neither a failure of the piece nor a reason to hear it again, so
                // it leaves the task directly.
                throw;
            } catch (...) {
                // Kept for after the handler, because C++ allows no co_await inside a catch block
                // and the retry below has to wait.
                failure = std::current_exception();
            }
            if (!failure) {
                if (environment.pieceHeard) {
                    co_await offload(environment.blockingWork,
                                     [&] { environment.pieceHeard(piece, work->results[index]); });
                }
                break;
            }
            // Only a busy recogniser met by work that gives way to live recognition is worth
            // waiting for; anything else ends this task and, through the shared failure, stops the
            // others before their next piece.
            if (!environment.yieldsToLiveRecognition || !isBusy(failure)) {
                if (!work->failure) work->failure = failure;
                co_return;
            }
            // The piece is read again from its start, so its earlier seconds must not count twice.
            work->heard[index] = 0;
            if (environment.onYielded) environment.onYielded();
            std::function<void(std::function<void(bool)>)> recogniserFree = [&environment](auto done) {
                environment.backend.whenRecogniserFree([done] { done(true); });
            };
            co_await awaitCompletion<bool>(std::move(recogniserFree));
            // Another piece may have failed during the wait, and hearing this one again would then
            // be wasted.
            if (work->failure) co_return;
        }
    }
}

// The file's length in seconds at `rate`: the container's count when it has one, else what decodes.
double fileSeconds(const std::filesystem::path& url, double rate) {
    AudioFileReader::OpenError error;
    auto reader = AudioFileReader::open(url, AudioFormat{rate, 1}, &error);
    if (!reader) throw unreadableAudio(error.message);
    if (reader->frameCount() > 0) return static_cast<double>(reader->frameCount()) / rate;
    // One second of mono audio at a time, so that counting a long file takes little memory.
    std::vector<float> samples(static_cast<std::size_t>(rate));
    std::int64_t frames = 0;
    while (const std::size_t read = reader->read(samples)) frames += static_cast<std::int64_t>(read);
    // A read of no frames ends the loop both at the end of the file and on an error; only this
    // check tells them apart.
    if (reader->failed()) throw unreadableAudio(reader->errorMessage());
    return static_cast<double>(frames) / rate;
}

}  // namespace

// Names the three options that transcribe switches on in its configuration; the two must change
// together, or the diagnostics would report the wrong request.
const std::vector<std::string>& requestedOptions() {
    static const std::vector<std::string> options{"reporting.volatileResults", "reporting.fastResults",
                                                  "attribute.audioTimeRange"};
    return options;
}

Task<SpeechAnalyzerFileTranscriptionResult> transcribe(Environment environment, std::filesystem::path audioURL,
                                                       std::string localeIdentifier,
                                                       std::optional<SpeechAnalyzerFileTranscriberDiagnostics> diagnostics) {
    // Comes first, since the format and the analysers below depend on the locale's model being
    // there.
    co_await SpeechAnalyzerTranscriber::installAssetsIfNeeded(environment.backend, environment.runtimeEvent,
                                                              environment.blockingWork, localeIdentifier,
                                                              "history-refine");

    SpeechTranscriberConfiguration configuration;
    configuration.localeIdentifier = localeIdentifier;
    configuration.volatileResults = true;
    configuration.fastResults = true;
    configuration.audioTimeRange = true;
    configuration.yieldsToLiveRecognition = environment.yieldsToLiveRecognition;
    configuration.withoutDeadline = true;
    auto format = environment.backend.bestAvailableAudioFormat(configuration);
    if (!format || !format->isValid()) format = fallbackAnalyzerFormat;

    // An explicit count wins. Without one, work that yields to live recognition uses as many as
    // the backend allows, and other work uses one; the outer maximum turns a backend answer of 0
    // into 1.
    const std::size_t decoders =
        std::max<std::size_t>(1, environment.decoders > 0 ? environment.decoders
                                 : environment.yieldsToLiveRecognition ? environment.backend.maxYieldingRecognisers()
                                                                       : 1);
    // Runs on the blocking executor because it opens the file and may decode it all. The seams are
    // kept as well as the pieces made from them, as joining the results needs them again.
    auto plan = [audioURL, rate = format->sampleRate, decoders, options = environment.pieces] {
        const double seconds = fileSeconds(audioURL, rate);
        const double pieceSeconds = FileTranscriptionPieces::pieceSecondsFor(seconds, decoders, options);
        auto seams = FileTranscriptionPieces::findSeams(audioURL, seconds, pieceSeconds, options);
        return std::make_pair(seconds, std::move(seams));
    };
    auto [seconds, seams] = co_await offload(environment.blockingWork, std::move(plan));

    auto work = std::make_shared<PieceWork>();
    work->configuration = configuration;
    work->format = *format;
    work->audioURL = audioURL;
    work->pieces = FileTranscriptionPieces::pieces(seams, seconds, environment.pieces);
    // Sized before any task starts, as the tasks write to their own index and never grow the
    // vectors.
    work->results.resize(work->pieces.size());
    work->heard.assign(work->pieces.size(), 0.0);
    work->total = seconds;
    if (environment.onProgress) environment.onProgress(0, seconds);

    // The pieces' tasks hold what they use: a failure here leaves them to wind down after this task.
    auto shared = std::make_shared<const Environment>(environment);
    std::vector<TaskHandle<void>> hearing;
    // No more tasks than pieces: four decoders with two pieces start two.
    for (std::size_t i = 0; i < std::min(decoders, work->pieces.size()); ++i) {
        hearing.push_back(spawn(environment.tasks, hearPieces(shared, work)));
    }
    std::exception_ptr failure;
    try {
        // hearPieces stores a piece's failure in `work` and returns normally, so what is thrown
        // here is a cancellation or an error from outside a piece's transcription.
        for (auto& each : hearing) co_await each.value();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Setting the failure also stops tasks that have not noticed the cancellation from taking
        // another piece. A piece's own failure is kept, as it came first.
        work->failure = work->failure ? work->failure : failure;
        for (auto& each : hearing) each.cancel();
    }
    if (work->failure) std::rethrow_exception(work->failure);
    // Closes the progress at the full length, even if rounding or a short last piece left the sum
    // below it.
    if (environment.onProgress) environment.onProgress(seconds, seconds);

    SpeechAnalyzerFileSegmentCollector collector(localeIdentifier, std::move(diagnostics), environment.runtimeEvent);
    // Results were stored by piece, not by arrival, so the collector gets them in the file's order
    // however the tasks interleaved.
    for (const auto& timed : FileTranscriptionPieces::join(std::move(work->results), seams, environment.pieces)) {
        collector.add(timed.result, timed.receivedAt);
    }
    auto segments = collector.finish();
    if (segments.empty()) throw SpeechAnalyzerFileTranscriberError(SpeechAnalyzerFileTranscriberError::Code::emptyResult);

    auto scan = [audioURL] { return firstAudioOnsetSeconds(audioURL, onsetRMSThreshold, onsetMaxScanSeconds); };
    const auto onset = co_await offload(environment.blockingWork, std::move(scan));

    SpeechAnalyzerFileTranscriptionResult result;
    result.localeIdentifier = localeIdentifier;
    result.segments = std::move(segments);
    result.audioOnsetSeconds = onset;
    co_return result;
}

// Spreads each run's time evenly over its words: four words in a run from 1.0 to 2.0 start at 1.0,
// 1.25, 1.5 and 1.75. Words of an untimed run get no length and sit at the end of the run before,
// or at 0 if there is none.
std::vector<Word> wordTimings(const SpeechTranscriptionResult& result) {
    std::vector<Word> words;
    double carried = 0;
    for (const auto& run : result.runs) {
        const auto tokens = RecogniserText::words(run.text);
        if (tokens.empty()) continue;
        double start = carried;
        double end = carried;
        if (isTimed(run)) std::tie(start, end) = clampedRange(*run.audioTimeRange);
        const double step = (end - start) / static_cast<double>(tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const double tokenStart = start + step * static_cast<double>(i);
            // The last word takes the run's end itself, so rounding in the steps leaves no gap
            // before the next run.
            const double tokenEnd = i + 1 == tokens.size() ? end : start + step * static_cast<double>(i + 1);
            words.push_back({std::string(tokens[i]), tokenStart, std::max(tokenEnd, tokenStart)});
        }
        carried = end;
    }
    return words;
}

// Spans from the earliest start to the latest end, whatever the order of the runs: 3 to 4 and 1 to
// 2 give 1 to 4. Without a timed run there is no span.
std::optional<Span> audioSpan(const SpeechTranscriptionResult& result) {
    std::optional<Span> span;
    for (const auto& run : result.runs) {
        if (!isTimed(run)) continue;
        const auto range = clampedRange(*run.audioTimeRange);
        span = span ? Span{std::min(span->first, range.first), std::max(span->second, range.second)} : range;
    }
    return span;
}

Segment segment(std::string text, std::vector<Word> words, std::optional<Span> fallbackSpan) {
    Segment made;
    // Word times win over the fallback span; with neither, the segment keeps its default times.
    if (!words.empty()) {
        made.start = words.front().start;
        made.end = words.back().end;
    } else if (fallbackSpan) {
        made.start = fallbackSpan->first;
        made.end = fallbackSpan->second;
    }
    made.end = std::max(made.end, made.start);
    made.start = std::max(made.start, 0.0);
    made.text = std::move(text);
    made.words = std::move(words);
    return made;
}

// Makes texts comparable that differ only in case, punctuation or spacing: "Re-do it!" and "redo
// it" both give "redo it". Marks are deleted and not replaced by a space, so the parts around a
// hyphen join. Text made only of such marks gives an empty key.
std::string normalizedSegmentKey(std::string_view text) {
    std::string lowered = UnicodeText::lowercased(text);
    // UTF-8 never places an ASCII byte or a whole sequence inside another sequence, so bytewise removal is exact.
    static constexpr std::string_view removedSequences[] = {"\u2026", "\u2014", "\uFF0C", "\u3002",
                                                            "\uFF1F", "\uFF01", "\uFF1B", "\u3001"};
    static constexpr std::string_view removedASCII = ".,?!;:\"'-";
    std::string stripped;
    stripped.reserve(lowered.size());
    for (std::size_t i = 0; i < lowered.size();) {
        bool removed = false;
        for (const auto sequence : removedSequences) {
            // Near the end substr returns fewer bytes than asked for, which simply doesn't match.
            if (std::string_view(lowered).substr(i, sequence.size()) == sequence) {
                i += sequence.size();
                removed = true;
                break;
            }
        }
        if (removed) continue;
        if (removedASCII.find(lowered[i]) == std::string_view::npos) stripped += lowered[i];
        ++i;
    }
    std::string key;
    for (const auto word : RecogniserText::words(stripped)) {
        if (!key.empty()) key += ' ';
        key += word;
    }
    return key;
}

std::vector<Segment> coalesceDuplicateSegments(std::vector<Segment> segments) {
    // A sentence said twice is kept twice; only a result that covers the same audio again is a duplicate.
    const auto overlap = [](const Segment& a, const Segment& b) {
        // Segments that only touch, such as 1 to 2 and 2 to 3, do not overlap. The second test is
        // for segments without length: two at 0 to 0 fail the strict comparison but cover the same
        // moment.
        return (a.start < b.end && b.start < a.end) || (a.start == b.start && a.end == b.end);
    };
    std::unordered_map<std::string, std::vector<std::size_t>> keptByKey;
    std::vector<Segment> kept;
    kept.reserve(segments.size());
    for (auto& segment : segments) {
        auto key = normalizedSegmentKey(segment.text);
        // Nothing but punctuation: the segment is dropped, not compared.
        if (key.empty()) continue;
        auto& twins = keptByKey[std::move(key)];
        // Only kept segments with the same key are compared, and the first to arrive stays.
        if (std::any_of(twins.begin(), twins.end(), [&](std::size_t i) { return overlap(kept[i], segment); })) {
            continue;
        }
        // The index is noted before the push, when the size of `kept` is still the place the
        // segment will take.
        twins.push_back(kept.size());
        kept.push_back(std::move(segment));
    }
    return kept;
}

// Finds the first block of about 50 ms whose level reaches the threshold and returns where that
// block starts. If the third block is the first loud one, the answer is about 0.1 s. A file that
// can't be read and one that stays quiet both give no value, so a missing onset never fails the
// transcription.
std::optional<double> firstAudioOnsetSeconds(const std::filesystem::path& url, float rmsThreshold,
                                             double maxScanSeconds) {
    auto reader = AudioFileReader::open(url);
    if (!reader) return std::nullopt;
    const double rate = reader->format().sampleRate;
    const int channels = reader->format().channelCount;
    // Written as a negation so that a NaN rate is refused too.
    if (!(rate > 0) || channels == 0) return std::nullopt;
    const auto chunk = static_cast<std::uint32_t>(std::max(rate * 0.05, 1.0));
    // The scan stops at this many frames; the last block may run a little past it.
    const auto limit = static_cast<std::int64_t>(rate * maxScanSeconds);
    std::vector<float> buffer(static_cast<std::size_t>(chunk) * static_cast<std::size_t>(channels));
    std::int64_t framesRead = 0;
    while (!reader->atEnd() && framesRead < limit) {
        const std::size_t frames = reader->read(buffer);
        if (reader->failed()) return std::nullopt;
        if (frames == 0) break;
        double sum = 0;
        const std::size_t values = frames * static_cast<std::size_t>(channels);
        // The samples of all channels go into one mean, so sound on one side of a stereo file
        // counts with half its power.
        for (std::size_t i = 0; i < values; ++i) sum += static_cast<double>(buffer[i]) * buffer[i];
        const double rms = std::sqrt(sum / static_cast<double>(values));
        if (rms >= rmsThreshold) return static_cast<double>(framesRead) / rate;
        // Counts the frames really read, so a short block doesn't shift the times of those after
        // it.
        framesRead += static_cast<std::int64_t>(frames);
    }
    return std::nullopt;
}

}  // namespace lumenvale::SpeechAnalyzerFileTranscriber
