#pragma once

#include "Platform/System/SpeechRecognitionAuthorization.hpp"

namespace lumenvale {

// Speech is recognised on this computer with a model installed with the application, so nothing needs to be
// allowed: the authorisation is always given. A missing model is a start failure of the recogniser, not a denial.
class OnDeviceSpeechAuthorization final : public SpeechRecognitionAuthorization {
public:
    AuthorizationStatus authorizationStatus() const override { return AuthorizationStatus::authorized; }
    void requestAuthorization(Completion completion) override {
        if (completion) completion(AuthorizationStatus::authorized);
    }
};

}  // namespace lumenvale
