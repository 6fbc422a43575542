#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "App/History/HistoryWordTimeline.hpp"
#include "App/History/RecordingMetadata.hpp"
#include "App/History/RecordingTranscriptSaveOutcome.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// The only writer of the recording index (<appSupportBase>/recordings.json) and of the transcript sidecars
// (<appSupportBase>/Transcripts). Stateless apart from one serial queue, "Lumenvale.RecordingCatalog.index", on
// which every change of the index runs; callers wait for their change. Changes post "recordingCatalogDidChange"
// on the calling thread once the queue has been left. Callable from any thread, the index queue included.
namespace RecordingCatalog {

std::filesystem::path indexURL();
std::filesystem::path recordingsDirectory();
std::filesystem::path transcriptsDirectory();
std::filesystem::path diagnosticsDirectory();

// --- The index ---

// The entries as stored (not re-sorted, no queue). A missing or unreadable file gives an empty list; a damaged
// one gives the entries that decode.
std::vector<RecordingMetadata> load();

// Replaces the entry with the same id (keeping its note when the record has none) or appends the record. Returns
// true when the index was saved.
bool upsert(const RecordingMetadata& record);

// Replaces the entry with the same id as upsert() does, but never adds one: a recording deleted meanwhile stays
// deleted. Returns true when an entry was replaced and saved. Used by updates that follow a recording's start.
bool updateExisting(const RecordingMetadata& record);

// Sets the note of that entry; an empty note removes it. An unknown id changes nothing but still saves.
void setNote(std::string_view note, const Uuid& id);

// Creates Recordings, then Diagnostics, under the base; the first failure is returned.
std::error_code prepareDirectories();

// --- Transcript sidecars ---

std::filesystem::path transcriptURL(const Uuid& id);
std::filesystem::path bilingualTranscriptURL(const Uuid& id);
std::filesystem::path wordTimelineURL(const Uuid& id);

// Plain saves: no queue, no index check, no notification. True when saved (or removed, for an empty text or
// timeline).
bool saveTranscript(std::string_view text, const Uuid& id);
bool saveBilingualTranscript(std::string_view text, const Uuid& id);
bool saveWordTimeline(const std::optional<HistoryWordTimeline>& timeline, const Uuid& id);

// Refined saves: under the index queue, only for a recording that is in the index. A readable index without the
// recording means it was deleted: nothing is written and its sidecars are removed. An index that cannot be read
// makes the save fail and leaves the sidecars alone. "recordingTranscriptDidUpdate" follows a successful save.
RecordingTranscriptSaveOutcome saveRefinedSourceTranscript(std::string_view sourceText,
                                                           const std::optional<HistoryWordTimeline>& timeline,
                                                           const Uuid& id);
RecordingTranscriptSaveOutcome saveRefinedTranscript(std::string_view sourceText, std::string_view bilingualText,
                                                     const std::optional<HistoryWordTimeline>& timeline,
                                                     const Uuid& id);

// --- Start-up repairs (once per launch, before any other writer exists) ---

// Gives every entry without an end one; the duration of a session WAV comes from the audio it holds, whose header
// is completed when a crash left it short.
void healStaleRecordings();
// Drops the entries whose audio file is gone.
void reconcileIndex();
// Removes the sidecars of recordings that no entry has; does nothing unless every entry of the index is known.
void cleanupOrphanTranscripts();

// --- Deletion ---

// Removes the recording with its audio files (only those inside the application-support base), sidecars,
// diagnostics runs and runtime log lines, then its entry.
void deleteRecording(const Uuid& id);
// Empties the history: Recordings, Transcripts, Diagnostics and the runtime log go, an empty index stays.
void deleteAll();

// The newest diagnostics run folder that names the recording.
std::optional<std::filesystem::path> diagnosticsRunURL(const Uuid& id);

}  // namespace RecordingCatalog

}  // namespace lumenvale
