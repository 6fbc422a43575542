#pragma once
#include <functional>

#include "App/Speech/SpeechAnalyzerFileResultSummary.hpp"
#include "App/Speech/SpeechAnalyzerFileSplitObservation.hpp"

namespace lumenvale {

// Receivers of file mode's per-result records. Called synchronously on the collecting task, in result order,
// never on the main executor; they should hand any writing to a queue of their own and return at once.
struct SpeechAnalyzerFileTranscriberDiagnostics {
    std::function<void(const SpeechAnalyzerFileResultSummary&)> onResult;
    std::function<void(const SpeechAnalyzerFileSplitObservation&)> onSplit;
};

}  // namespace lumenvale
