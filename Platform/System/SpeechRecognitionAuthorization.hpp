#pragma once
#include <functional>

#include "Platform/System/AuthorizationStatus.hpp"

namespace lumenvale {

// The platform's authorisation for speech recognition.
class SpeechRecognitionAuthorization {
public:
    using Completion = std::function<void(AuthorizationStatus)>;

    virtual ~SpeechRecognitionAuthorization() = default;

    // Answers at once, without asking anyone.
    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Asks for the authorisation; `completion` is called once, on any thread, maybe before this returns.
    virtual void requestAuthorization(Completion completion) = 0;
};

}  // namespace lumenvale
