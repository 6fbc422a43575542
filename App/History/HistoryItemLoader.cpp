#include "App/History/HistoryItemLoader.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "App/Recordings/HistoryDateFormatter.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Caption/DurationTextFormatter.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::HistoryItemLoader {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t smallFileLimit = 16384;

bool hasSavedTranscript(const fs::path& file) {
    // The sidecar itself, as RecordingCatalog::readSidecar reads it: a link there is no saved transcript.
    std::error_code error;
    if (fs::symlink_status(file, error).type() != fs::file_type::regular) return false;
    const auto size = fs::file_size(file, error);
    return !error && size > 0;
}

}  // namespace

std::optional<RecordingMetadata> normalizedRecording(RecordingMetadata recording) {
    const fs::path path(recording.filePath);
    std::error_code error;
    // With a NUL the system would look at another file than the path says: such a row is never shown or played.
    if (recording.filePath.empty() || recording.filePath.find('\0') != std::string::npos) return std::nullopt;
    if (!fs::exists(path, error)) return std::nullopt;
    const auto size = fs::file_size(path, error);
    if (!error) recording.byteCount = static_cast<std::int64_t>(size);
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    extension = UnicodeText::lowercased(extension);
    if (extension == "wav" || extension == "pcm") return recording;
    // A small compressed file is hidden only when nothing was ever recorded into it: after compression a
    // recording of a few seconds is as small as an import that never got any audio.
    if (recording.byteCount <= smallFileLimit && recording.duration <= 0) return std::nullopt;
    return recording;
}

namespace {

}  // namespace

std::vector<HistoryItem> rows(std::vector<RecordingMetadata> entries, const RecordingCatalog& catalog) {
    const HistoryDateFormatter dateFormatter(localized("yyyy年M月d日"));
    const HistoryDateFormatter timeFormatter("HH:mm:ss");
    std::vector<HistoryItem> items;
    std::error_code error;
    // A damaged index gives the entries that still decode; a missing one, none.
    for (auto& entry : entries) {
        const bool audioMissing = entry.transcription && entry.transcription->audioMissing;
        auto recording = audioMissing ? normalizedRecording(entry) : normalizedRecording(std::move(entry));
        if (!recording && audioMissing) recording = std::move(entry);
        if (!recording) continue;
        HistoryItem item;
        item.id = recording->id;
        item.recordingID = recording->id;
        item.live = !recording->endedAt.has_value();
        item.hasBilingualTranscript = hasSavedTranscript(catalog.paths().bilingualTranscriptURL(recording->id));
        item.hasTranscript =
            item.hasBilingualTranscript || hasSavedTranscript(catalog.paths().transcriptURL(recording->id));
        item.date = dateFormatter.text(recording->startedAt);
        item.time = timeFormatter.text(recording->startedAt);
        item.dur = DurationTextFormatter::compact(recording->duration);
        item.durationSeconds = recording->duration;
        item.note = recording->note.value_or("");
        if (audioMissing && !fs::exists(recording->filePath, error)) {
            item.unavailableReason = localized(audioMissingReason);
        } else {
            item.filePath = recording->filePath;
        }
        item.byteCount = recording->byteCount;
        item.startedAt = recording->startedAt;
        item.lostAudioSeconds = recording->lostAudioSeconds.value_or(0);
        items.push_back(std::move(item));
    }
    return items;
}

Task<std::vector<HistoryItem>> load(RecordingCatalog& catalog, Executor& worker) {
    auto entries = co_await catalog.load();
    co_return co_await offload(worker, [&] { return rows(std::move(entries), catalog); });
}

}  // namespace lumenvale::HistoryItemLoader
