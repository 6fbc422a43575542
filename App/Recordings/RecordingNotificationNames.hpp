#pragma once
#include <string_view>

namespace lumenvale {

// Posted with no payload after every change of the recording index, once the catalog's queue has been left: on the
// executor of the task that awaited the change, or on the thread that made a blocking one.
inline constexpr std::string_view recordingCatalogDidChange = "recordingCatalogDidChange";
// Posted with the recording's Uuid as payload after a transcript sidecar of that recording was saved.
inline constexpr std::string_view recordingTranscriptDidUpdate = "recordingTranscriptDidUpdate";
// Posted from the catalog's queue while the start makes a damaged or lost index again from the files, with a
// RecordingCatalog::RebuildProgress as payload; the last one has every file looked at.
inline constexpr std::string_view recordingIndexRebuildProgress = "recordingIndexRebuildProgress";

}  // namespace lumenvale
