#pragma once
#include <string>

namespace lumenvale {

// What a transcriber module is asked to recognise and report.
struct SpeechTranscriberConfiguration {
    std::string localeIdentifier;
    // Reporting options.
    bool volatileResults = false;
    bool fastResults = false;
    bool alternativeTranscriptions = false;
    // Result attributes.
    bool audioTimeRange = false;
    bool transcriptionConfidence = false;
    // Work that can wait (a recording transcribed again): refused as busy while another recognition holds a
    // recogniser, and ended as busy when a live session starts, so no two hold a recogniser each.
    bool yieldsToLiveRecognition = false;
    // A whole recording heard with no one waiting for its words: the recogniser may choose its most accurate
    // reading over its soonest.
    bool withoutDeadline = false;

    friend bool operator==(const SpeechTranscriberConfiguration&, const SpeechTranscriberConfiguration&) = default;
};

}  // namespace lumenvale
