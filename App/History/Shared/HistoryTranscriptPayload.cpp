/*
 * Chooses the view for a recording's transcript and cuts a bilingual text into sentence blocks,
 * splitting it first into pieces and then each piece into lines.
 */
#include "App/History/Shared/HistoryTranscriptPayload.hpp"

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

// The parts of the text between occurrences of the separator, empty parts kept.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    // The separator must not be empty: find would match at the same place each time and the loop
    // would not end. A text without the separator comes back as one part.
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const auto at = text.find(separator, from);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
}

}  // namespace

// An empty source wins over the requested mode, even when a bilingual text is saved.
HistoryTranscriptPresentation HistoryTranscriptPayload::presentation(int requestedMode) const {
    // White space counts as text here: only a truly empty source has nothing to show.
    if (sourceText.empty()) return HistoryTranscriptPresentation::empty;
    if (requestedMode == 1) {
        return bilingualText.empty() ? HistoryTranscriptPresentation::bilingualUnavailable
                                     : HistoryTranscriptPresentation::bilingual;
    }
    return HistoryTranscriptPresentation::sourceOnly;
}

std::vector<BilingualTranscriptBlock> HistoryTranscriptPayload::bilingualBlocks(std::string_view text) {
    std::vector<BilingualTranscriptBlock> blocks;
    const auto pieces = split(UnicodeText::trimmed(text), "\n\n");
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        std::vector<std::string_view> lines;
        for (const auto line : split(pieces[index], "\n")) {
            const auto trimmed = UnicodeText::trimmed(line);
            if (!trimmed.empty()) lines.push_back(trimmed);
        }
        // A blank piece gives no block but uses up its index, so ids can have gaps:
        // "A\na\n\n\n\nB\nb" splits into three pieces, the middle one empty, and gives ids 0 and
        // 2.
        if (lines.empty()) continue;
        BilingualTranscriptBlock block;
        block.id = static_cast<int>(index);
        block.source = std::string(lines.front());
        for (std::size_t i = 1; i < lines.size(); ++i) {
            // Lines S, t1 and t2 give the source S and the translation "t1\nt2"; a single line
            // leaves the translation empty.
            if (i > 1) block.translation += '\n';
            block.translation += lines[i];
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

}  // namespace lumenvale
