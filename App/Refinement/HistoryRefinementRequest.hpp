#pragma once
#include <string>

#include "App/Recordings/RecordingMetadata.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One refinement of a recording. The translation fields are the settings at scheduling time.
struct HistoryRefinementRequest {
    Uuid recordingID;
    std::string audioPath;
    std::string recognitionOptionID;
    std::string localeIdentifier;
    std::string translationBackend;
    std::string translationTargetLanguage;

    // What the recording's entry keeps while the request is owed.
    static RecordingTranscription owed(const HistoryRefinementRequest& request) {
        return {RecordingTranscription::State::pending, request.recognitionOptionID, request.translationBackend,
                request.translationTargetLanguage};
    }

    friend bool operator==(const HistoryRefinementRequest&, const HistoryRefinementRequest&) = default;
};

}  // namespace lumenvale
