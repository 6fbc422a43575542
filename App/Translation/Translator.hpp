#pragma once
#include <string>

#include "App/Translation/TranslationAvailabilityStatus.hpp"
#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// How the live runtime, the history refinement and the settings test reach translation. `source` and `target`
// are language codes as the settings hold them ("en", "zh-Hans", "pt-BR"). Failures are thrown as
// TranslatorError; turn anything caught into details with TranslatorError::details. Held by shared_ptr.
class Translator {
public:
    virtual ~Translator() = default;
    virtual Task<TranslationAvailabilityStatus> availabilityStatus(std::string source, std::string target) = 0;
    virtual Task<void> prepareLanguages(std::string source, std::string target) = 0;
    virtual Task<void> rebuildLanguagePair(std::string source, std::string target) = 0;
    virtual Task<std::string> translate(std::string text, std::string source, std::string target) = 0;
};

}  // namespace lumenvale
