#pragma once

namespace lumenvale::RecognitionEngineNames {

// How run files, the runtime event and the process log have named the recogniser since the first builds. Readers
// of earlier runs match these texts, so they keep their spelling.
inline constexpr char engine[] = "Apple SpeechAnalyzer";
inline constexpr char provider[] = "Apple Speech";
// The run manifest's description of the file the stop-time history refinement writes its result summaries to.
inline constexpr char refinementSummaryDescription[] =
    "Apple SpeechAnalyzer file-mode result summaries from stop-time history refinement.";

}  // namespace lumenvale::RecognitionEngineNames
