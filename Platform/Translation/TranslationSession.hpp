#pragma once
#include <string>

#include "Core/Runtime/Tasks/Task.hpp"

namespace lumenvale {

// One language pair on the platform translator. Failures are thrown as TranslationError; a cancelled calling
// task may also see CancellationError.
class TranslationSession {
public:
    struct Response {
        std::string sourceText;
        std::string targetText;
    };

    virtual ~TranslationSession() = default;
    // Whether the pair's language resources are in place.
    virtual Task<bool> isReady() = 0;
    // Puts the pair's resources in place; returns when done.
    virtual Task<void> prepareTranslation() = 0;
    virtual Task<Response> translate(std::string text) = 0;
};

}  // namespace lumenvale
