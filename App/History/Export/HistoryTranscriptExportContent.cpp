/*
 * Maps the number through an explicit switch, since a plain cast would turn 2 into an enum value
 * that names no case.
 */
#include "App/History/Export/HistoryTranscriptExportContent.hpp"

namespace lumenvale {

std::optional<HistoryTranscriptExportContent> historyTranscriptExportContent(int rawValue) {
    switch (rawValue) {
        case 0:
            return HistoryTranscriptExportContent::source;
        case 1:
            return HistoryTranscriptExportContent::bilingual;
        default:
            return std::nullopt;
    }
}

}  // namespace lumenvale
