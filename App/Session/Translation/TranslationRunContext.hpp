#pragma once
#include <string>

namespace lumenvale {

// What every unit of one committed translation run is translated with, fixed when the run is prepared.
struct TranslationRunContext {
    std::string target;
    std::string sourceLanguage;
    bool passThrough = false;  // the target is the source language: the source text is its own translation

    friend bool operator==(const TranslationRunContext&, const TranslationRunContext&) = default;
};

}  // namespace lumenvale
