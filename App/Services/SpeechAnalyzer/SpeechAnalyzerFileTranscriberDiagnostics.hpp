#pragma once
#include <functional>

#include "App/Services/SpeechAnalyzer/SpeechAnalyzerFileResultSummary.hpp"
#include "App/Services/SpeechAnalyzer/SpeechAnalyzerFileSplitObservation.hpp"

namespace lumenvale {

// Receivers of file mode's per-result records. Called synchronously on the collecting task, in result order,
// never on the main executor; they should hand any writing to a queue of their own and return at once.
struct SpeechAnalyzerFileTranscriberDiagnostics {
    std::function<void(const SpeechAnalyzerFileResultSummary&)> onResult;
    std::function<void(const SpeechAnalyzerFileSplitObservation&)> onSplit;
};

}  // namespace lumenvale
