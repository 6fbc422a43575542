#pragma once
#include <string>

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

    friend bool operator==(const HistoryRefinementRequest&, const HistoryRefinementRequest&) = default;
};

}  // namespace lumenvale
