#pragma once
#include <string>

namespace lumenvale {

// The translation status shown with the captions.
struct SubtitleTranslationStatusViewState {
    std::string text;                 // empty when no status is shown
    bool hasIncomplete = false;       // committed sentences are still without a translation
    bool canRetryIncomplete = false;  // the action that retries them is offered

    friend bool operator==(const SubtitleTranslationStatusViewState&, const SubtitleTranslationStatusViewState&) = default;
};

}  // namespace lumenvale
