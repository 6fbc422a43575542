#pragma once
#include <string_view>

namespace lumenvale {

// Posted with no payload after every change of the recording index, once the catalog's queue has been left: on the
// executor of the task that awaited the change, or on the thread that made a blocking one.
inline constexpr std::string_view recordingCatalogDidChange = "recordingCatalogDidChange";
// Posted with the recording's Uuid as payload after a transcript sidecar of that recording was saved.
inline constexpr std::string_view recordingTranscriptDidUpdate = "recordingTranscriptDidUpdate";

}  // namespace lumenvale
