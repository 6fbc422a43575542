#pragma once
#include <optional>

namespace lumenvale {

// What a transcript export holds. The raw values are the export popover's segment indexes.
enum class HistoryTranscriptExportContent {
    source = 0,     // one sentence per line
    bilingual = 1,  // blocks separated by an empty line: the source line, then its translation lines
};

// The case with that raw value, or nothing.
std::optional<HistoryTranscriptExportContent> historyTranscriptExportContent(int rawValue);

}  // namespace lumenvale
