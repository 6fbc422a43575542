// The compression of the stopped session's recording to M4A, unless lossless audio is kept.
#include <algorithm>
#include <cctype>
#include <variant>

#include "App/Recordings/RecordingAudioCompressor.hpp"
#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"

namespace lumenvale {

namespace {

// These three values go only into the log fields and are not passed to the compressor, so a change
// here alters what is reported, not the audio.
constexpr int compressedSampleRate = 16000;
constexpr int compressedChannelCount = 1;
constexpr int compressedBitRate = 32000;

// Lowercases its own copy of the path, so "Talk.WAV" matches and the caller's text keeps its case.
// The unsigned char parameter matters: tolower is undefined for negative values, which the bytes
// of a non-ASCII path can be where char is signed.
bool endsWithWAVExtension(std::string path) {
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    return path.ends_with(".wav");
}

}  // namespace

// Ends in one of three ways: skipped, when lossless audio is kept, no recording exists or the file
// is not a WAV; done; or failed. Each is written both as an event and as a lifecycle finish. A
// cancellation seen after either co_await returns without writing an outcome.
Task<void> LiveTranscriptStore::Internals::compressStoppedRecordingIfNeeded() {
    // The event and the breadcrumb get separate fields, so the breadcrumb can say less: for a file
    // that is not a WAV it leaves out the source path. A skip records a finish with no start
    // before it and therefore no duration.
    const auto skipped = [this](nlohmann::json eventFields, nlohmann::json breadcrumbFields) {
        event("listen.stop.audioCompress.skipped", eventFields, false);
        breadcrumbFields["skipped"] = true;
        lifecycle("listen.stop.audioCompress", RunLifecycleObservation::Phase::finish, std::nullopt, breadcrumbFields);
    };
    // Checked first, so that keeping lossless audio costs no metadata lookup.
    if (environment_.settings.recordLosslessAudio.get()) {
        skipped({{"reason", "recordLosslessAudio"}}, {{"reason", "recordLosslessAudio"}});
        co_return;
    }
    const auto recording = co_await persistence_.recordings().currentRecordingMetadata();
    if (isCancelled()) co_return;
    if (!recording) {
        skipped({{"reason", "missingRecording"}}, {{"reason", "missingRecording"}});
        co_return;
    }
    const std::string recordingID = recording->id.uuidString();
    // The file name decides here; the stored audio format is only reported, as empty text when
    // there is none.
    if (!endsWithWAVExtension(recording->filePath)) {
        const std::string format = recording->audioFormat.value_or(std::string());
        skipped({{"recordingID", recordingID},
                 {"reason", "notWAV"},
                 {"sourcePath", recording->filePath},
                 {"audioFormat", format}},
                {{"recordingID", recordingID}, {"reason", "notWAV"}, {"audioFormat", format}});
        co_return;
    }

    store_.statusMessage.set(localized("正在压缩录音为 M4A…"));
    refreshCaptionDisplay("listen.stop.audioCompress.start");
    // Taken after the skip checks and the metadata lookup, so the elapsed time covers the
    // compression and the status refresh's aftermath, not the lookup.
    const double startedAt = environment_.clock.wallNow();
    const nlohmann::json startFields = {{"recordingID", recordingID},
                                        {"sourcePath", recording->filePath},
                                        {"sourceByteCount", recording->byteCount},
                                        {"targetFormat", "m4a/aac"},
                                        {"targetSampleRate", compressedSampleRate},
                                        {"targetChannelCount", compressedChannelCount},
                                        {"targetBitRate", compressedBitRate}};
    lifecycle("listen.stop.audioCompress", RunLifecycleObservation::Phase::start, std::nullopt, startFields);
    event("listen.stop.audioCompress.start", startFields, false);

    const auto result = co_await RecordingAudioCompressor::compressWAVToM4A(
        {environment_.recordingCatalog, environment_.runtimeEvent}, *recording, true);
    if (isCancelled()) co_return;
    const double elapsed = environment_.clock.wallNow() - startedAt;
    // The result holds either the compressed recording's metadata or an error. Sizes and paths are
    // reported from both sides: `recording` still describes the WAV, `compressed` the new file.
    if (const auto* compressed = std::get_if<RecordingMetadata>(&result)) {
        store_.statusMessage.set(localized("录音已压缩为 M4A"));
        refreshCaptionDisplay("listen.stop.audioCompress.done");
        nlohmann::json fields = {{"recordingID", recordingID},
                                 {"destinationPath", compressed->filePath},
                                 {"sourceByteCount", recording->byteCount},
                                 {"destinationByteCount", compressed->byteCount},
                                 {"audioFormat", compressed->audioFormat.value_or(std::string())},
                                 {"sampleRate", compressed->sampleRate.value_or(0)},
                                 {"channelCount", compressed->channelCount.value_or(0)},
                                 {"targetBitRate", compressedBitRate}};
        lifecycle("listen.stop.audioCompress", RunLifecycleObservation::Phase::finish, elapsed, fields);
        // Added only after the lifecycle call, which already takes the duration as an argument of
        // its own.
        fields["elapsedMS"] = elapsedMS(startedAt);
        event("listen.stop.audioCompress.done", fields, false);
        co_return;
    }
    // std::get throws if the variant holds something else, so a further alternative in the result
    // would need its own branch before this line.
    const std::string error = std::get<RecordingAudioCompressor::CompressionError>(result).localizedDescription();
    store_.statusMessage.set(localized("录音压缩失败，已保留 WAV"));
    refreshCaptionDisplay("listen.stop.audioCompress.failed");
    lifecycle("listen.stop.audioCompress", RunLifecycleObservation::Phase::finish, elapsed,
              {{"recordingID", recordingID}, {"failed", true}, {"error", error}});
    event("listen.stop.audioCompress.failed",
          {{"elapsedMS", elapsedMS(startedAt)},
           {"recordingID", recordingID},
           {"sourcePath", recording->filePath},
           {"error", error}},
          true);
}

}  // namespace lumenvale
