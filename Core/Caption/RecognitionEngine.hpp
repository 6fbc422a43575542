#pragma once
#include <string>
#include <utility>

#include "Core/Caption/EngineCapabilities.hpp"

namespace lumenvale {

// The recogniser that serves a recognition option: the on-device speech analyser for one locale.
struct RecognitionEngine {
    enum class Kind { pocketSphinx };

    Kind kind = Kind::pocketSphinx;
    std::string localeIdentifier;

    static RecognitionEngine pocketSphinx(std::string localeIdentifier) {
        return RecognitionEngine{Kind::pocketSphinx, std::move(localeIdentifier)};
    }

    // The analyser's own capabilities, whatever the locale.
    EngineCapabilities capabilities() const;

    friend bool operator==(const RecognitionEngine&, const RecognitionEngine&) = default;
};

}  // namespace lumenvale
