#pragma once
#include <string>

#include "Core/Caption/EngineCapabilities.hpp"
#include "Core/Caption/RecognitionEngine.hpp"

namespace lumenvale {

// One selectable recognition option (a regional variant of English), stored in settings by its id.
struct RecognitionOption {
    std::string id;
    std::string title;
    std::string flag;
    std::string localeIdentifier;
    RecognitionEngine engine;
    std::string group;

    // The engine's capabilities with the locale's length unit and limit.
    EngineCapabilities capabilities() const;
    // "English(" + flag + ")", as the subtitle window's option menu shows it.
    std::string menuTitle() const;

    friend bool operator==(const RecognitionOption&, const RecognitionOption&) = default;
};

}  // namespace lumenvale
