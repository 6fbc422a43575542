// The stop-time window snapshot of a full diagnostics run, and the compression of the stopped session's recording.
#include <algorithm>
#include <cctype>
#include <variant>

#include "App/Recordings/RecordingAudioCompressor.hpp"
#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "Core/Caption/LiveCaptionStopSnapshotLog.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Offload.hpp"
#include "Core/Runtime/TaskContext.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {

namespace {

// These three values are only reported in the diagnostics fields below. The compressor call takes
// none of them, so changing one here alters the log and not the audio.
constexpr int compressedSampleRate = 16000;
constexpr int compressedChannelCount = 1;
constexpr int compressedBitRate = 32000;

// Takes the path by value because it lowercases its own copy, so "take.WAV" matches as well as
// "take.wav". The characters go through unsigned char because std::tolower is undefined for
// negative values, which the bytes of a non-ASCII path can be.
bool endsWithWAVExtension(std::string path) {
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    return path.ends_with(".wav");
}

}  // namespace

// Works in three steps: copy the state the window shows, build and write the files on a worker,
// then tell the recorder. All reads of the engine, the store and the settings for the snapshot
// come before the one await, so it describes a single moment even if the session moves on
// meanwhile.
Task<void> LiveTranscriptStore::Internals::recordLiveCaptionStopSnapshot(const std::string& reason,
                                                                         bool completedTranslations) {
    // Without a full diagnostics run nothing is gathered, so an ordinary stop pays nothing for
    // this.
    if (!recorder().isFullDiagnosticsRunning()) co_return;
    const auto& settings = environment_.settings;
    const bool translationEnabled = !TranslationSupport::isDisabledBackend(settings.translationBackend.get());

    // The window's state is read here; its units, texts and files are made on a worker, as ten thousand units make
    // ten megabytes of JSON.
    auto owned = std::make_shared<LiveCaptionStopSnapshot>();
    // The coroutine keeps its own share of the object across the await, so this reference still
    // holds when the recorder reads it at the end.
    LiveCaptionStopSnapshot& snapshot = *owned;

    const auto translationStatus = subtitleTranslationStatusViewState();
    // A reference into the engine's live state: it is used only before the await, after which the
    // partial may be another one.
    const auto& partial = core_->currentPartial.get();
    snapshot.capturedAt = environment_.clock.wallNow();
    snapshot.reason = reason;
    snapshot.completedTranslations = completedTranslations;
    snapshot.pendingTranslations = translation_->hasPending();
    snapshot.isCommittedTranslating = translation_->runtime().hasCommittedTask();
    snapshot.sessionPhase = std::string(toString(store_.sessionPhase.get()));
    snapshot.configuredLayoutMode = std::string(toString(settings.subtitleLayoutMode.get()));
    // The effective layout also depends on whether translation is enabled, so it can differ from
    // the configured one; the snapshot records both.
    snapshot.effectiveLayoutMode = std::string(toString(settings.effectiveSubtitleLayoutMode(translationEnabled)));
    snapshot.translationEnabled = translationEnabled;
    snapshot.translationBackend = settings.translationBackend.get();
    snapshot.translationTargetLanguage = settings.translationTargetLanguage.get();
    snapshot.swapCaptionOrder = settings.swapCaptionOrder.get();
    snapshot.committedCount = static_cast<int>(core_->committedSegments.get().size());
    snapshot.liveLeadingCount = static_cast<int>(core_->liveLeadingSentences.get().size());
    snapshot.softCaptionCount = static_cast<int>(core_->softCaptionSegments.get().size());
    // A partial made only of white space counts as none, though its ID and revision are still
    // recorded.
    snapshot.hasCurrentPartial = !UnicodeText::trimmed(partial.sourceText).empty();
    snapshot.currentPartialID = partial.id.uuidString();
    snapshot.currentPartialRevision = partial.revision;
    snapshot.captionFrameUpdateRequests = framePublisher_.display().updateRequests();
    snapshot.captionFramePublishes = framePublisher_.display().publishedFrames();
    snapshot.statusMessage = store_.statusMessage.get();
    snapshot.translationStatusText = translationStatus.text;
    snapshot.translationStatusIncomplete = translationStatus.hasIncomplete;
    snapshot.translationRetryAvailable = translationStatus.canRetryIncomplete;
    // The capture initialisers run here, before the offload, so the visible segments are read and
    // the writer is obtained before the worker starts. The writer was handed the same snapshot
    // object, so its units are filled before it is called.
    auto build = [owned, visible = visibleSourceSegments(), write = recorder().liveCaptionStopSnapshotWriter(owned)] {
        LiveCaptionStopSnapshotLog::fillUnits(*owned, visible);
        return write();
    };
    const auto written = co_await offload(std::move(build));
    // A cancelled stop leaves the recorder untold, even when the worker has already finished
    // writing.
    if (isCancelled()) co_return;
    recorder().noteLiveCaptionStopSnapshot(snapshot, written);
    recorder().updatePipelineMetrics(mergedLivePerfStats());
}

// Ends in one of three ways, skipped, done or failed, and each closes the audioCompress lifecycle
// step with its own fields. Cancellation instead returns quietly after either await, leaving the
// status line and the log as they are.
Task<void> LiveTranscriptStore::Internals::compressStoppedRecordingIfNeeded() {
    // The event and the breadcrumb take separate fields because the breadcrumb leaves out the
    // source path. Both are passed by value, so the skipped mark is added to a copy.
    const auto skipped = [this](nlohmann::json eventFields, nlohmann::json breadcrumbFields) {
        event("listen.stop.audioCompress.skipped", eventFields, false);
        breadcrumbFields["skipped"] = true;
        lifecycle("listen.stop.audioCompress", RunLifecycleObservation::Phase::finish, std::nullopt, breadcrumbFields);
    };
    // Checked before the catalog is asked, so a user who keeps lossless audio costs no lookup.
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
    // Only the file name's ending decides: a recording that already ends in .m4a is left alone,
    // whatever its audio format field says.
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
    const double startedAt = environment_.clock.wallNow();
    // The lifecycle step and the event share these fields, so the two records of a start agree.
    const nlohmann::json startFields = {{"recordingID", recordingID},
                                        {"sourcePath", recording->filePath},
                                        {"sourceByteCount", recording->byteCount},
                                        {"targetFormat", "m4a/aac"},
                                        {"targetSampleRate", compressedSampleRate},
                                        {"targetChannelCount", compressedChannelCount},
                                        {"targetBitRate", compressedBitRate}};
    lifecycle("listen.stop.audioCompress", RunLifecycleObservation::Phase::start, std::nullopt, startFields);
    event("listen.stop.audioCompress.start", startFields, false);

    // The metadata lives in the coroutine's frame, so its path and size from before the
    // compression can still be reported afterwards.
    const auto result = co_await RecordingAudioCompressor::compressWAVToM4A(
        {environment_.recordingCatalog, environment_.runtimeEvent}, *recording, true);
    if (isCancelled()) co_return;
    const double elapsed = environment_.clock.wallNow() - startedAt;
    // The result holds either the new recording's metadata or an error; the code after this branch
    // relies on that and takes the error out unchecked.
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
        // Logged before elapsedMS is added, because the lifecycle step receives the duration as
        // its own argument and only the event needs it among the fields.
        lifecycle("listen.stop.audioCompress", RunLifecycleObservation::Phase::finish, elapsed, fields);
        fields["elapsedMS"] = elapsedMS(startedAt);
        event("listen.stop.audioCompress.done", fields, false);
        co_return;
    }
    const std::string error = std::get<RecordingAudioCompressor::CompressionError>(result).localizedDescription();
    // The message tells the user that the WAV is still there, so a failed compression does not
    // read as a lost recording.
    store_.statusMessage.set(localized("录音压缩失败，已保留 WAV"));
    refreshCaptionDisplay("listen.stop.audioCompress.failed");
    lifecycle("listen.stop.audioCompress", RunLifecycleObservation::Phase::finish, elapsed,
              {{"recordingID", recordingID}, {"failed", true}, {"error", error}});
    // Passes true as the last argument, where the skipped, start and done events pass false.
    event("listen.stop.audioCompress.failed",
          {{"elapsedMS", elapsedMS(startedAt)},
           {"recordingID", recordingID},
           {"sourcePath", recording->filePath},
           {"error", error}},
          true);
}

}  // namespace lumenvale
