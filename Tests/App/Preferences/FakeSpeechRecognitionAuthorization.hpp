/*
 * Lets a test decide when a speech request is answered, by passing the completion to answers
 * instead of calling it at once.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Platform/System/SpeechRecognitionAuthorization.hpp"
#include "Tests/App/Session/ScriptedAnswers.hpp"

namespace lumenvale {

// Speech authorisation driven by the test: a scripted status, and scripted answers to requests.
class FakeSpeechRecognitionAuthorization final : public SpeechRecognitionAuthorization {
public:
    // Status reads are journalled too, so a test can check their order against requests. A null
    // journal records nothing.
    AuthorizationStatus authorizationStatus() const override {
        if (journal) journal->push_back("speech.status");
        return status;
    }
    void requestAuthorization(Completion completion) override {
        ++requestCount;
        if (journal) journal->push_back("speech.request");
        answers.ask(std::move(completion));
    }

    AuthorizationStatus status = AuthorizationStatus::notDetermined;
    ScriptedAnswers<AuthorizationStatus> answers;
    int requestCount = 0;
    std::vector<std::string>* journal = nullptr;
};

}  // namespace lumenvale
