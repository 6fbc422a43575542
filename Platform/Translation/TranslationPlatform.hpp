#pragma once
#include <memory>
#include <string>

#include "Platform/Translation/LanguageAvailability.hpp"
#include "Platform/Translation/TranslationSession.hpp"

namespace lumenvale {

// The on-device translation service: the availability service and sessions per language pair. What it hands
// out stays usable after the platform object itself is gone.
class TranslationPlatform {
public:
    virtual ~TranslationPlatform() = default;
    virtual std::unique_ptr<LanguageAvailability> makeLanguageAvailability() = 0;
    // Never fails; a session for a pair that cannot be translated reports it when used.
    virtual std::shared_ptr<TranslationSession> makeSession(std::string installedSource, std::string target) = 0;
};

}  // namespace lumenvale
