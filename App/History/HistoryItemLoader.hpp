#pragma once
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "App/History/Shared/HistoryItem.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingMetadata.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// Makes the history list's rows from the recording index. Stateless; reads the index through the catalog and
// never writes it.
namespace HistoryItemLoader {

// The rows of the listed entries in index order. Dates and times are in the history locale and the system's
// time zone. The index is read on the catalog's queue and the audio files are looked at on `worker`; the awaiting
// task resumes on its own executor.
Task<std::vector<HistoryItem>> load(RecordingCatalog& catalog, Executor& worker);

// The rows a first screen of the list shows: a long index has them made and shown before the rest.
inline constexpr std::size_t firstScreenfulRows = 40;

// The row status of a recording owed a transcription whose audio is gone.
inline constexpr std::string_view audioMissingReason = "录音文件已不在，无法转录";

// The rows of index entries in their order, looking at their files on the calling thread (never the GUI thread).
// A recording whose audio is gone is listed only when its transcription failed for that, with the reason.
std::vector<HistoryItem> rows(std::vector<RecordingMetadata> entries, const RecordingCatalog& catalog);

// The entry with its current file size, or nothing when it is not listed: its audio file is gone, or it is not a
// WAV/PCM file, holds at most 16384 bytes and has a duration of 0 (an import that never got any audio).
std::optional<RecordingMetadata> normalizedRecording(RecordingMetadata recording);

}  // namespace HistoryItemLoader

}  // namespace lumenvale
