#pragma once
#include <optional>
#include <string>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Scroll the transcript to a sentence and colour one of its words. Every request has a fresh `id`, so a second
// jump to the same word is a change too.
struct HistorySentenceFocusRequest {
    Uuid id;
    int sentenceIndex = 0;
    std::optional<int> tokenIndexInSentence;
    std::optional<std::string> token;

    friend bool operator==(const HistorySentenceFocusRequest&, const HistorySentenceFocusRequest&) = default;
};

}  // namespace lumenvale
