#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "App/History/Shared/BilingualTranscriptBlock.hpp"
#include "App/History/Shared/HistoryTranscriptPresentation.hpp"

namespace lumenvale {

// A recording's two saved transcript texts, either possibly empty.
struct HistoryTranscriptPayload {
    std::string sourceText;
    std::string bilingualText;

    // Requested mode 1 asks for the bilingual view, every other value for the source view.
    HistoryTranscriptPresentation presentation(int requestedMode) const;

    // The blocks of a bilingual text: pieces separated by an empty line, each a source line and its translation
    // lines.
    static std::vector<BilingualTranscriptBlock> bilingualBlocks(std::string_view text);

    friend bool operator==(const HistoryTranscriptPayload&, const HistoryTranscriptPayload&) = default;
};

}  // namespace lumenvale
