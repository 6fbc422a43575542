#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "App/Speech/FileTranscriptionPieces.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriberDiagnostics.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriptionResult.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Platform/Speech/SpeechAnalyzerBackend.hpp"
#include "Platform/Speech/SpeechTranscriptionResult.hpp"

namespace lumenvale {

// Transcribes a whole audio file (anything FFmpeg decodes: a session WAV, its M4A, an imported MP3 …) with the
// on-device analyser and cuts the results into sentence segments with word timings. A long file is heard in pieces
// on several analysers at once (FileTranscriptionPieces), joined on the file's clock. Keeps nothing between calls.
namespace SpeechAnalyzerFileTranscriber {

using Segment = SpeechAnalyzerFileTranscriptionResult::Segment;
using Word = Segment::Word;
using Span = std::pair<double, double>;

// Collaborators of one transcription; each must outlive it.
struct Environment {
    SpeechAnalyzerBackend& backend;
    Executor& tasks;         // runs the task that collects the analyser's results
    Executor& blockingWork;  // model-asset checks, decoding and the onset scan
    const Clock& clock;
    RuntimeEventSink runtimeEvent;
    // Takes recognisers that yield to live recognition (SpeechTranscriberConfiguration::yieldsToLiveRecognition): a
    // piece refused or asked back waits until the backend has one free and is heard again from its start.
    bool yieldsToLiveRecognition = false;
    // Analysers heard at once; 0: as many as the backend lets yielding work hold (one without yielding).
    std::size_t decoders = 0;
    FileTranscriptionPieces::Options pieces = {};
    // Seconds of the file heard so far and its length, never less than before; called on `tasks`.
    std::function<void(double heard, double total)> onProgress = {};
    // A piece gave its recogniser to a live session and will be heard again.
    std::function<void()> onYielded = {};
    // What an earlier transcription of the same file, cut short, heard of a piece: a piece found is not heard
    // again. Called on `blockingWork`.
    std::function<std::optional<std::vector<FileTranscriptionPieces::TimedResult>>(const FileTranscriptionPieces::Piece&)>
        heardBefore = {};
    // Each piece once heard, to be kept for a later transcription should this one be cut short. Called on
    // `blockingWork`, before the next piece is taken.
    std::function<void(const FileTranscriptionPieces::Piece&, const std::vector<FileTranscriptionPieces::TimedResult>&)>
        pieceHeard = {};
};

inline constexpr float onsetRMSThreshold = 0.012f;
inline constexpr double onsetMaxScanSeconds = 30.0;
// Audio is handed to the analyser in pieces of this length; the analyser reads the file in one pass.
inline constexpr double inputChunkSeconds = 1.0;
// Pieces decoded ahead of the analyser at most: enough to keep it busy, few enough that memory stays flat however
// long the recording.
inline constexpr std::size_t maxQueuedInputChunks = 8;

// What the transcriber asks the analyser for, in the diagnostics' words.
const std::vector<std::string>& requestedOptions();

// Installs the locale's model when needed, decodes the file and transcribes it. Throws the asset, file or
// analyser error, or SpeechAnalyzerFileTranscriberError::emptyResult when nothing was recognised.
Task<SpeechAnalyzerFileTranscriptionResult> transcribe(Environment environment, std::filesystem::path audioURL,
                                                       std::string localeIdentifier,
                                                       std::optional<SpeechAnalyzerFileTranscriberDiagnostics> diagnostics);

// The steps, open for tests.

// Each run's tokens spread evenly over the run's audio time range; tokens of an untimed run sit, with no length,
// at the end of the timed run before them in the same result (0 before the first).
std::vector<Word> wordTimings(const SpeechTranscriptionResult& result);
// Smallest start and largest end over the timed runs; nothing without one.
std::optional<Span> audioSpan(const SpeechTranscriptionResult& result);
Segment segment(std::string text, std::vector<Word> words, std::optional<Span> fallbackSpan);
// Drops a segment that repeats the key of an earlier kept one whose audio time it overlaps (the same audio given
// twice), and segments whose key is empty; a sentence said again later stays.
std::vector<Segment> coalesceDuplicateSegments(std::vector<Segment> segments);
std::string normalizedSegmentKey(std::string_view text);
// Start of the first 50 ms chunk whose RMS over all channels reaches the threshold, within about maxScanSeconds;
// nothing when there is none or the file cannot be read.
std::optional<double> firstAudioOnsetSeconds(const std::filesystem::path& url, float rmsThreshold,
                                             double maxScanSeconds);

}  // namespace SpeechAnalyzerFileTranscriber

}  // namespace lumenvale
