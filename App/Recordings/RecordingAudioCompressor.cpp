/*
 * Transcodes a recording's WAV to an M4A of the same name, points the index entry at it and then,
 * if asked, deletes the WAV. Each step runs only after the one before it succeeded, so until the
 * index is updated a failure returns an error with the WAV still in place. The blocking function
 * does the work; the coroutine runs it on a queue of its own.
 */
#include "App/Recordings/RecordingAudioCompressor.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <source_location>
#include <system_error>

#include "App/Recordings/AudioExporter.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"

namespace lumenvale::RecordingAudioCompressor {
namespace {

namespace fs = std::filesystem;
using Kind = RecordingCompressionError::Kind;

std::string lowercased(std::string text) {
    // The unsigned parameter matters: std::tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void removeSource(const Environment& environment, const RecordingMetadata& recording, const fs::path& source,
                  const fs::path& destination) {
    std::error_code error;
    if (!environment.catalog.paths().isInRecordingsDirectory(source)) {
        error = std::make_error_code(std::errc::operation_not_permitted);
    } else {
        fs::remove(source, error);
    }
    // A WAV that is already gone is no error for fs::remove, so it is not reported.
    if (!error || !environment.runtimeEvent) return;
    environment.runtimeEvent("audio.compress.removeSource.failed",
                             {{"recordingID", recording.id.uuidString()},
                              {"sourcePath", source.string()},
                              {"destinationPath", destination.string()},
                              {"error", error.message()}},
                             true, std::source_location::current());
}

}  // namespace

Result compressWAVToM4ANow(const Environment& environment, const RecordingMetadata& recording, bool deleteSource) {
    const fs::path source = recording.filePath;
    std::error_code error;
    if (!fs::exists(source, error)) return CompressionError{Kind::missingSource, recording.filePath, {}, {}};
    if (lowercased(source.extension().string()) != ".wav") return recording;
    // Only a session's own WAV is replaced: for an entry naming a file elsewhere nothing is written or removed.
    if (!environment.catalog.paths().isInRecordingsDirectory(source)) return recording;
    fs::path destination = source;
    destination.replace_extension("m4a");

    // A value here is the failure; an empty result means the file was transcoded.
    if (auto failure = AudioExporter::transcodeToM4ANow(source, destination)) {
        return CompressionError{Kind::transcodeFailed, destination.string(), std::move(*failure), {}};
    }
    if (!fs::exists(destination, error)) return CompressionError{Kind::missingOutput, destination.string(), {}, {}};
    const auto size = fs::file_size(destination, error);
    if (error) return CompressionError{Kind::missingOutputSize, destination.string(), {}, {}};

    RecordingMetadata updated = recording;
    updated.filePath = destination.string();
    updated.byteCount = static_cast<std::int64_t>(size);
    updated.audioFormat = "m4a/aac";
    // The output format is fixed, so rate and channels are stated here, not read from the new
    // file.
    updated.sampleRate = 16000;
    updated.channelCount = 1;
    // The index keeps the note it has: one edited while the file was compressed is not turned back.
    RecordingMetadata entry = updated;
    entry.note.reset();
    if (!environment.catalog.updateExistingBlocking(entry)) {
        // Nothing refers to the new file; the WAV stays what the index (if anything) names.
        fs::remove(destination, error);
        return CompressionError{Kind::indexNotUpdated, recording.filePath, {}, {}};
    }
    if (deleteSource) removeSource(environment, recording, source, destination);
    // The result still carries the note the caller passed in, which can differ from the one in the
    // index. A failed removal of the WAV does not change it.
    return updated;
}

// Environment and recording are taken by value so that they live in the coroutine's frame, as the
// queue does, while the lambda refers to them. The catalog is held by reference and must outlive
// the task.
Task<Result> compressWAVToM4A(Environment environment, RecordingMetadata recording, bool deleteSource) {
    SerialQueue queue("Lumenvale.audio.m4aWriter");
    co_return co_await offload(queue, [&] { return compressWAVToM4ANow(environment, recording, deleteSource); });
}

}  // namespace lumenvale::RecordingAudioCompressor
