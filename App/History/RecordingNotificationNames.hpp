#pragma once
#include <string_view>

namespace lumenvale {

// Posted with no payload after every change of the recording index, on the thread that made it.
inline constexpr std::string_view recordingCatalogDidChange = "recordingCatalogDidChange";
// Posted with the recording's Uuid as payload after a transcript sidecar of that recording was saved.
inline constexpr std::string_view recordingTranscriptDidUpdate = "recordingTranscriptDidUpdate";

}  // namespace lumenvale
