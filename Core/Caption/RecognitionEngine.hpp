#pragma once
#include <string>
#include <utility>

#include "Core/Caption/EngineCapabilities.hpp"

namespace lumenvale {

// The recogniser that serves a recognition option: the on-device speech analyser for one locale.
struct RecognitionEngine {
    enum class Kind { appleAnalyzer };

    Kind kind = Kind::appleAnalyzer;
    std::string localeIdentifier;

    static RecognitionEngine appleAnalyzer(std::string localeIdentifier) {
        return RecognitionEngine{Kind::appleAnalyzer, std::move(localeIdentifier)};
    }

    // The analyser's own capabilities, whatever the locale.
    EngineCapabilities capabilities() const;

    friend bool operator==(const RecognitionEngine&, const RecognitionEngine&) = default;
};

}  // namespace lumenvale
