#pragma once
#include <optional>
#include <string_view>

#include "App/Recordings/HistoryWordTimeline.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriptionResult.hpp"

namespace lumenvale {

// The word timeline stored for a recording transcribed as a whole file.
namespace FileTranscriptionWordTimeline {

// The transcription's sentences and words, moved earlier (never later) so that the earliest recognised time falls
// on the audio onset; nothing without segments.
std::optional<HistoryWordTimeline> build(const SpeechAnalyzerFileTranscriptionResult& transcription,
                                         std::string_view recognitionOptionID);

}  // namespace FileTranscriptionWordTimeline

}  // namespace lumenvale
