/*
 * Joins the stored segment texts with newlines, untrimmed; blank segments are skipped without
 * leaving an empty line, and no newline ends the text.
 */
#include "App/Speech/SpeechAnalyzerFileTranscriptionResult.hpp"

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

std::string SpeechAnalyzerFileTranscriptionResult::sourceText() const {
    std::string text;
    bool first = true;
    for (const auto& segment : segments) {
        if (UnicodeText::trimmed(segment.text).empty()) continue;
        if (!first) text += '\n';
        text += segment.text;
        first = false;
    }
    return text;
}

}  // namespace lumenvale
