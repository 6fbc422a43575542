#pragma once
#include <string>
#include <utility>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

// A session's transcripts as the caption engine holds them at one moment: the source text, the bilingual text and
// whether the bilingual text has anything but white space.
struct LiveSessionTranscriptSnapshot {
    std::string sourceText;
    std::string bilingualText;
    bool hasBilingualTranscript = false;

    static LiveSessionTranscriptSnapshot of(std::string sourceText, std::string bilingualText) {
        const bool hasBilingual = !UnicodeText::trimmed(bilingualText).empty();
        return {std::move(sourceText), std::move(bilingualText), hasBilingual};
    }

    friend bool operator==(const LiveSessionTranscriptSnapshot&, const LiveSessionTranscriptSnapshot&) = default;
};

}  // namespace lumenvale
