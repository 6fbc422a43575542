#pragma once

namespace lumenvale {

// What the transcript view shows.
enum class HistoryTranscriptPresentation : int {
    empty = 0,                 // no source text: "这条录音没有识别文本。"
    bilingualUnavailable = 1,  // the bilingual view was asked for without a bilingual text
    sourceOnly = 2,
    bilingual = 3,
};

}  // namespace lumenvale
